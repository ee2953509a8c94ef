/*
 * Picks one path from the facts gathered in SettingsPlace, without touching the disk: the
 * program's folder first, then the XDG folder, then the home folder.
 */
#include "startup/settings_location.h"

namespace tolvi {

namespace {

constexpr const char* kConfigFolder = "/tolvi/";
constexpr const char* kDefaultConfigHome = "/.config";

}  // namespace

std::string ini_beside(const std::string& program_folder) {
  return program_folder + "/" + kIniName;
}

std::string settings_file_path(const SettingsPlace& place) {
  if (place.folder_holds_ini || place.folder_writable) return ini_beside(place.program_folder);
  // A relative XDG_CONFIG_HOME is invalid and is ignored.
  if (!place.xdg_config_home.empty() && place.xdg_config_home.front() == '/')
    return place.xdg_config_home + kConfigFolder + kIniName;
  if (!place.home.empty()) return place.home + kDefaultConfigHome + kConfigFolder + kIniName;
  // With neither variable usable, the program's folder is named even though it is not writable.
  return ini_beside(place.program_folder);
}

}  // namespace tolvi
