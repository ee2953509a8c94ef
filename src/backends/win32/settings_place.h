// The settings file on Windows: where it lives, and reading and replacing it
// whole through the Unicode file API.
//
// - Tolvi.ini lies beside tolvi.scr when that folder can be written; a .scr
//   often sits in the system folder, so otherwise it is %APPDATA%\Tolvi\Tolvi.ini.
// - The core hands the storage UTF-8 text; the file is written in code page 932,
//   as the Windows profile functions write it. A text that code page 932 cannot
//   hold (a folder name with such characters) is written as UTF-8 with a
//   byte-order mark instead, never mangled; the core reads both forms.
// - Replacing writes a temporary file in the same folder and moves it over the
//   old one, so no crash leaves the file half written.
#pragma once

#include <string>

#include "platform/code_page.h"
#include "platform/settings_location.h"
#include "platform/settings_storage.h"

namespace tolvi::win32 {

// The folder of tolvi.scr, without a trailing backslash (UTF-8).
std::string program_folder();

// True when a file can be created in `folder` (tried with a temporary file).
bool folder_writable(const std::string& folder);

// The bytes a settings text is written as: code page 932, else UTF-8 with a mark.
std::string settings_file_bytes(std::string_view text, TextEncoding& encoding);

SettingsLocation& win32_settings_location();
SettingsStorage& win32_settings_storage();

}  // namespace tolvi::win32
