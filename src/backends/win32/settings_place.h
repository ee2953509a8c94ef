// Where the settings file lives on Windows, and reading and replacing it whole
// through the Unicode file API.
//
// Tolvi.ini lies beside tolvi.scr when that folder can be written; a .scr often
// sits in the system folder, so otherwise it is %APPDATA%\Tolvi\Tolvi.ini.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvi::win32 {

// The folder of tolvi.scr, without a trailing backslash (UTF-8).
std::string program_folder();

// True when a file can be created in `folder` (tried with a temporary file).
bool folder_writable(const std::string& folder);

// The settings file's full path, formed anew on every call.
std::string settings_path();

// The file's bytes; nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::string& path);

// Writes `bytes` to a temporary file in the same folder and moves it over
// `path`, creating the folder when it is missing. False (and `path` untouched)
// when any step fails.
bool replace_file(const std::string& path, std::string_view bytes);

}  // namespace tolvi::win32
