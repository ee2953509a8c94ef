// Where the settings file lives on a POSIX system: beside the program when its
// folder holds one or can be written, else in the user's configuration folder
// ($XDG_CONFIG_HOME/tolvi, by default ~/.config/tolvi).
#pragma once

#include <string>

#include "platform/settings_location.h"

namespace tolvi {

// What the choice depends on, gathered from the system.
struct SettingsPlace {
  std::string program_folder;  // without a trailing separator
  bool folder_holds_ini = false;
  bool folder_writable = false;
  std::string xdg_config_home;  // empty when unset
  std::string home;             // empty when unset
};

// The settings file beside the program.
std::string ini_beside(const std::string& program_folder);

// The settings file's full path.
std::string settings_file_path(const SettingsPlace& place);

// The folder of the running executable (from /proc/self/exe), without a
// trailing separator; "." when it cannot be found.
std::string program_folder();

// The settings location above, looked up anew on every call.
SettingsLocation& posix_settings_location();

}  // namespace tolvi
