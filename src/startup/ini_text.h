// Profile (INI) text: looking a value up and setting one, keeping every other
// line (other sections and keys, comments, blank lines) where it was.
//
// Section and key names match case-insensitively (ASCII letters); blanks
// around names and values are not part of them; a line starting with ';' or
// '#' is a comment. A new key goes after the last line of its section, a new
// section at the end of the text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvi {

// The value of `key` in the first section named `section`; nothing when the
// section or the key is missing.
std::optional<std::string> ini_lookup(std::string_view text, std::string_view section,
                                      std::string_view key);

// `text` with key=value (the value as given) set in `section`: the key's first line is replaced, or
// a line is added, or the section is added at the end.
std::string ini_assign(std::string_view text, std::string_view section, std::string_view key,
                       std::string_view value);

}  // namespace tolvi
