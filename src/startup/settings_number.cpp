#include "startup/settings_number.h"

#include <algorithm>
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

// The exponent part of a decimal text (0 without one), saturated far beyond any double.
long exponent_of(std::string_view s) {
  constexpr long kSaturated = 100'000;
  const auto e = s.find_first_of("eE");
  if (e == std::string_view::npos) return 0;
  std::size_t i = e + 1;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  long value = 0;
  for (; i < s.size(); ++i) value = std::min(kSaturated, value * 10 + (s[i] - '0'));
  return negative ? -value : value;
}

// For a decimal text (is_decimal) outside the range of a double: true when it is too
// close to zero rather than too large, that is when its value lies below 1.
bool below_one(std::string_view s) {
  std::size_t i = s.find_first_not_of("+-");
  while (i < s.size() && s[i] == '0') ++i;  // leading zeros of the whole part
  std::size_t whole_digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++whole_digits;
  long place = static_cast<long>(whole_digits);  // the first digit's power of ten, plus 1
  if (whole_digits == 0 && i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && s[i] == '0'; ++i) --place;
  }
  return place + exponent_of(s) <= 0;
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
  if (result.ec == std::errc::result_out_of_range) {
    // Too close to zero for a double is zero; too large is no number.
    if (!below_one(text)) return std::nullopt;
    return text.front() == '-' ? -0.0 : 0.0;
  }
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
