// Telling UTF-8 from other bytes, cutting on character boundaries, and the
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
