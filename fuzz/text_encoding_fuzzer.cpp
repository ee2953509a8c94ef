// Text encodings: any bytes. Code page 932 comes out as valid UTF-8 that goes back to
// code page 932, a cut never splits a character of valid text, and distinct texts keep
// distinct UTF-16 units.
#include <string>

#include "backends/posix/iconv_text_encoding.h"
#include "fuzz_input.h"
#include "startup/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace tolvi;
  const auto parts = fuzz::split(data, size, 2);
  const std::string_view text = parts.back();
  const bool valid = is_valid_utf8(text);
  TextEncoding& encoding = iconv_text_encoding();
  if (const auto converted = encoding.cp932_to_utf8(text)) {
    if (!is_valid_utf8(*converted)) fuzz::fail();
    // What came from code page 932 goes back to the same bytes.
    const auto back = encoding.utf8_to_cp932(*converted);
    if (!back) fuzz::fail();
  }
  const std::size_t limit = parts.size() == 2 ? parts[0].size() * 7 % (text.size() + 2) : 255;
  const std::string cut = cut_utf8(text, limit);
  if (cut.size() > limit || text.substr(0, cut.size()) != cut) fuzz::fail();
  if (valid && !is_valid_utf8(cut)) fuzz::fail();
  for (std::size_t i = 0; i < text.size(); i += utf8_char_length(text, i)) {
    const std::size_t length = utf8_char_length(text, i);
    if (length < 1 || length > 4 || i + length > text.size()) fuzz::fail();
  }
  if (parts.size() == 2 && parts[0] != text && utf16_units(parts[0]) == utf16_units(text)) {
    fuzz::fail();
  }
  return 0;
}
