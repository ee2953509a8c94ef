// The settings file: section "Section", nine keys, read at start-up and written by the dialog.
#pragma once

#include <string>

#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/services.h"
#include "platform/settings_storage.h"
#include "startup/settings.h"

namespace tolvi {

// The settings file: where it is, and the services that read and write it.
struct IniFile {
  std::string path;
  SettingsStorage& storage;
  TextEncoding& encoding;
};

// The settings file at the place the settings location gives now.
IniFile ini_file(const Services& services);

// The stored value (cut to at most 255 bytes on a character boundary), or empty
// text when the file, the section or the key is missing.
std::string Read_Ini(const std::string& section, const std::string& key, const IniFile& file);

// Writes one key=value pair, keeping the rest of the file; when the file cannot
// be written it is left as it was and the result says why.
FileWriteResult Write_Ini(const std::string& section, const std::string& key,
                          const std::string& value, const IniFile& file);

// A number in the written form: one blank before a value that is not negative.
std::string ini_number(long value);

// Reads every key into `settings` and builds the catalogue from the stored folder.
void Load_Settings(Settings& settings, const IniFile& file, FileSystem& files);

// Writes the nine keys in their order, as the dialog's confirm action does; the
// result of the first write that failed, if one did.
FileWriteResult Save_Settings(const std::string& folder, const Settings& settings, int32_t color,
                              int interval, const IniFile& file);

}  // namespace tolvi
