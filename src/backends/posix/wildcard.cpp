/*
 * Tests a name against the pattern as given and, only when that fails and the pattern ends in
 * ".jpg", against a second pattern ending in ".jpeg".
 */
#include "backends/posix/wildcard.h"

#include <string>

namespace tolvi {

namespace {

char fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Only `text` is folded, so `tail` must be given in lower case.
bool ends_with_folded(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (fold(text[text.size() - tail.size() + i]) != tail[i]) return false;
  return true;
}

// Glob match with '*' and '?', backtracking to the last '*'.
bool glob(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Lets the last '*' take one more character and tries again: for "*ab" against "aab", 'b'
      // fails on the second 'a', so `resume` goes from 0 to 1 and "ab" then matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  if (glob(pattern, name)) return true;
  if (!ends_with_folded(pattern, ".jpg")) return false;
  std::string longer(pattern.substr(0, pattern.size() - 4));
  longer += ".jpeg";
  return glob(longer, name);
}

}  // namespace tolvi
