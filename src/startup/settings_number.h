// The number forms of the settings file: the written form and the two
// conversions used when reading.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvi {

// A decimal number with blanks around it allowed ("2", " 10.5", "-1e2");
// nothing for any other text.
std::optional<double> parse_decimal(std::string_view text);

// The greatest whole number not above the value, when it fits in 16 bits.
std::optional<int16_t> floor_int16(std::string_view text);
// The nearest whole number, halves to the even one, when it fits the width.
std::optional<int16_t> nearest_int16(std::string_view text);
std::optional<int32_t> nearest_int32(std::string_view text);

}  // namespace tolvi
