// Where the settings file lives: beside the program when its folder holds one
// or can be written, else in the user's configuration folder.
#pragma once

#include <string>

namespace tolvi {

inline constexpr const char* kIniName = "Tolvi.ini";

// What the choice depends on, gathered by the platform.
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

}  // namespace tolvi
