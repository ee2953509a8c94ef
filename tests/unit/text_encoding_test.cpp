// Telling UTF-8 from code page 932, cutting on character boundaries, and the
// UTF-16 units paths are ordered by.
#include "startup/text_encoding.h"

#include <gtest/gtest.h>

namespace tolvi {
namespace {

TEST(TextEncoding, OnlyWellFormedUtf8IsTakenForUtf8) {
  const std::pair<const char*, bool> cases[] = {
      {"plain", true},
      {"写真ｱ😀", true},
      {"\xC0\xAF", false},          // overlong '/'
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE3\x81", false},          // cut short
      {"\x8e\xca\x90\x5e", false},  // 写真 in code page 932
      {"\xb1", false},              // half-width ｱ in code page 932
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_utf8(text), valid) << text;
}

TEST(TextEncoding, CodePage932ToUtf8) {
  EXPECT_EQ(cp932_to_utf8("\x8e\xca\x90\x5e\xb1\x5c"), "写真ｱ\\");
  EXPECT_EQ(cp932_to_utf8("\x87\x40"), "①");  // a Windows extension
  EXPECT_EQ(cp932_to_utf8("\x81"), std::nullopt);
}

TEST(TextEncoding, CutsOnCharacterBoundaries) {
  EXPECT_EQ(cut_utf8("aあい", 3), "a");
  EXPECT_EQ(cut_utf8("aあい", 4), "aあ");
  EXPECT_EQ(cut_utf8("abc", 5), "abc");
  EXPECT_EQ(cut_utf8("a\xff\xff", 2), "a\xff");  // a stray byte is a character of its own
}

TEST(TextEncoding, Utf16UnitsUseSurrogatePairs) {
  EXPECT_EQ(utf16_units("A😀"), (std::u16string{u'A', 0xD83D, 0xDE00}));
  EXPECT_EQ(utf16_units("a\xff"), (std::u16string{u'a', 0xDCFF}));
}

}  // namespace
}  // namespace tolvi
