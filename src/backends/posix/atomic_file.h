// Whole-file reading and a replacement that no crash leaves half written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvi {

// The file's bytes; nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::string& path);

// Writes `bytes` to a temporary file in the same folder and renames it over
// `path`, creating the folder when it is missing. False (and `path` untouched)
// when any step fails.
bool replace_file(const std::string& path, std::string_view bytes);

}  // namespace tolvi
