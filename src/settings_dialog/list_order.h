// The order of the dialog's sorted picture list: alphabetical without regard
// to letter case, and the same whatever the process's locale.
//
// Names are compared character by character of their UTF-8 text, each
// character ranked in four groups:
//   1. ASCII characters that are neither digits nor letters (blank,
//      punctuation, symbols), in code order;
//   2. the digits 0 to 9;
//   3. the ASCII letters, a capital ranking as its small letter;
//   4. every other character (accented Latin, Greek, kana, kanji, ...), in
//      code-point order, which the bytes of UTF-8 keep.
// A name that is the start of a longer one comes first. Two names that differ
// only in the case of their letters are ordered by code point, capitals first,
// so that the order never depends on the order the names were added in.
#pragma once

#include <string_view>

namespace tolvi {

// Negative when `a` comes before `b`, zero when they are the same text,
// positive when `a` comes after `b`.
int compare_list_names(std::string_view a, std::string_view b);

}  // namespace tolvi
