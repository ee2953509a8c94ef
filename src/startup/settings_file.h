// The settings file: section "Section", nine keys, read at start-up and written by the dialog.
#pragma once

#include <optional>
#include <string>

#include "platform/file_system.h"
#include "startup/settings.h"

namespace tolvi {

// The stored value (cut to at most 255 bytes on a character boundary), or empty
// text when the file, the section or the key is missing.
std::string Read_Ini(const std::string& section, const std::string& key, const std::string& path);

// Writes one key=value pair, keeping the rest of the file; silently does nothing
// when the file cannot be written.
void Write_Ini(const std::string& section, const std::string& key, const std::string& value,
               const std::string& path);

// A number in the written form: one blank before a value that is not negative.
std::string ini_number(long value);

// Reads every key into `settings` and builds the catalogue from the stored folder.
void Load_Settings(Settings& settings, const std::string& path, FileSystem& files);

// Writes the nine keys in their order, as the dialog's confirm action does, in one
// replacement of the file that gives the same bytes as nine Write_Ini calls. Nothing on
// success, else the system's text for why the file could not be written.
std::optional<std::string> Save_Settings(const std::string& folder, const Settings& settings,
                                         int32_t color, int interval, const std::string& path);

}  // namespace tolvi
