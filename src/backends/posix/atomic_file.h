// Whole-file reading and a replacement that no crash leaves half written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/settings_storage.h"

namespace tolvi {

// The file's bytes; nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::string& path);

// Writes `bytes` to a temporary file in the same folder and renames it over
// `path`, creating the folder when it is missing. When any step fails `path` is
// untouched and the result carries strerror of the failure.
FileWriteResult replace_file(const std::string& path, std::string_view bytes);

// The settings storage of a POSIX system: the two calls above.
SettingsStorage& posix_settings_storage();

}  // namespace tolvi
