// The settings file's numbers: whatever the text, a number read is finite and is the
// value the C library reads from the same text; the whole-number conversions agree.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "startup/settings_number.h"

namespace {

// True when the C library reads all of `text` (blanks around it aside) as a plain
// decimal number: no hexadecimal form, infinity or NaN, nothing left over.
bool plain_decimal_for_strtod(const std::string& text) {
  if (text.find_first_of("xXiInN") != std::string::npos) return false;
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) {
    return false;  // strtod skips more kinds of blank than the settings file does
  }
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return false;
  for (; *end != '\0'; ++end)
    if (*end != ' ' && *end != '\t') return false;
  return end == text.c_str() + text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto value = tolvi::parse_decimal(text);
  const auto floor16 = tolvi::floor_int16(text);
  const auto nearest16 = tolvi::nearest_int16(text);
  const auto nearest32 = tolvi::nearest_int32(text);
  errno = 0;
  const double reference = std::strtod(text.c_str(), nullptr);  // the "C" locale's form
  const bool range_error = errno == ERANGE;
  if (!value) {
    if (floor16 || nearest16 || nearest32) tolvi::fuzz::fail();
    // A decimal number is read, unless it is too large for a double.
    if (plain_decimal_for_strtod(text) && !(range_error && std::fabs(reference) >= 1)) {
      tolvi::fuzz::fail();
    }
    return 0;
  }
  if (!std::isfinite(*value)) tolvi::fuzz::fail();
  errno = range_error ? ERANGE : 0;
  if (errno == 0 && reference != *value) tolvi::fuzz::fail();
  // Out of range: too close to zero reads as zero (or the nearest tiny double), too
  // large is no number.
  if (errno == ERANGE && (std::fabs(reference) >= 1 || std::fabs(*value) > 1e-300)) {
    tolvi::fuzz::fail();
  }
  const double whole = std::floor(*value);
  if (floor16.has_value() != (whole >= -32768 && whole <= 32767)) tolvi::fuzz::fail();
  if (floor16 && *floor16 != whole) tolvi::fuzz::fail();
  if (nearest16 && *nearest16 != std::nearbyint(*value)) tolvi::fuzz::fail();
  if (nearest32 && *nearest32 != std::nearbyint(*value)) tolvi::fuzz::fail();
  return 0;
}
