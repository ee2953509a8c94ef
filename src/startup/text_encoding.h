// Text in the forms the settings file and the catalogue meet: UTF-8 and UTF-16
// code units for ordering. Code page 932 is the back end's (platform/code_page.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvi {

bool is_valid_utf8(std::string_view text);

// The longest start of `text` of at most `max_bytes` bytes that does not split
// a UTF-8 character.
std::string cut_utf8(std::string_view text, std::size_t max_bytes);

// The UTF-16 code units of `text`; a byte that is not part of a valid UTF-8
// sequence becomes the unit 0xDC00 + byte, so distinct texts stay distinct.
std::u16string utf16_units(std::string_view text);

// The number of bytes of the UTF-8 character starting at text[i] (1 for a byte
// that does not start a valid sequence).
std::size_t utf8_char_length(std::string_view text, std::size_t i);

}  // namespace tolvi
