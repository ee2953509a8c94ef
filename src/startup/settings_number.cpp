#include "startup/settings_number.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tolvi {

namespace {

constexpr std::string_view kBlanks = " \t";

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Skips digits from `i`; returns how many there were.
std::size_t skip_digits(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  return i - start;
}

// True when all of `s` is [+-] digits [. digits] [e [+-] digits], with at
// least one digit before the exponent.
bool is_decimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = skip_digits(s, i);
  if (i < s.size() && s[i] == '.') {
    ++i;
    digits += skip_digits(s, i);
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (skip_digits(s, i) == 0) return false;
  }
  return i == s.size();
}

template <typename Int>
std::optional<Int> fit(double whole) {
  if (!(whole >= static_cast<double>(std::numeric_limits<Int>::min()) &&
        whole <= static_cast<double>(std::numeric_limits<Int>::max())))
    return std::nullopt;
  return static_cast<Int>(whole);
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  if (!is_decimal(text)) return std::nullopt;
  // from_chars reads the same text whatever the C locale's decimal point is.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) return std::nullopt;
  return value;
}

std::optional<int16_t> floor_int16(std::string_view text) {
  const auto value = parse_decimal(text);
  if (!value) return std::nullopt;
  return fit<int16_t>(std::floor(*value));
}

std::optional<int16_t> nearest_int16(std::string_view text) {
  const auto value = parse_decimal(text);
  if (!value) return std::nullopt;
  return fit<int16_t>(std::nearbyint(*value));
}

std::optional<int32_t> nearest_int32(std::string_view text) {
  const auto value = parse_decimal(text);
  if (!value) return std::nullopt;
  return fit<int32_t>(std::nearbyint(*value));
}

}  // namespace tolvi
