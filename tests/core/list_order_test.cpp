#include "settings_dialog/list_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvi {
namespace {

// Every name comes before every name after it, and equals only itself.
const std::vector<std::string> kInOrder = {
    "",               // a file gone before it was listed leaves an empty name
    "!bang.bmp",      // symbols and punctuation first, in code order
    "_under.bmp",     // '_' lies between the capitals and the small letters in code
    "~tilde.bmp",     //
    "10.bmp",         // then digits, character by character
    "9.bmp",          //
    "A.bmp",          // names differing only in case: capitals first
    "a.bmp",          //
    "a.bmpx",         // a name before the longer names it starts
    "a_b.bmp",        // punctuation before letters inside a name too
    "ab.bmp",         //
    "anim.gif",       // letters without regard to case
    "Beach Day.bmp",  // a blank before the '.'
    "beach.bmp",      //
    "SUNSET.JPG",     //
    "Upper.BMP",      //
    "Zebra.bmp",      //
    "Émile.bmp",      // other characters last, by code point: U+00C9
    "Ωmega.bmp",      // U+03A9
    "あさ.bmp",       // U+3042
    "日本.bmp",       // U+65E5
};

TEST(ListOrder, RanksSymbolsDigitsLettersWithoutCaseThenOtherCharacters) {
  for (std::size_t i = 0; i < kInOrder.size(); ++i) {
    EXPECT_EQ(compare_list_names(kInOrder[i], kInOrder[i]), 0) << kInOrder[i];
    for (std::size_t j = i + 1; j < kInOrder.size(); ++j) {
      EXPECT_LT(compare_list_names(kInOrder[i], kInOrder[j]), 0)
          << kInOrder[i] << " before " << kInOrder[j];
      EXPECT_GT(compare_list_names(kInOrder[j], kInOrder[i]), 0)
          << kInOrder[j] << " after " << kInOrder[i];
    }
  }
}

}  // namespace
}  // namespace tolvi
