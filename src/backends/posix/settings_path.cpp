/*
 * Chooses the settings file's path in two steps: the location object gathers the facts from the
 * file system and the environment, and a function that depends on those facts alone makes the
 * choice. Each request gathers them afresh, so the answer can change while the program runs. Only
 * a path is returned; no file or folder is created.
 */
#include "backends/posix/settings_path.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace tolvi {

namespace {

constexpr const char* kConfigFolder = "/tolvi/";
constexpr const char* kDefaultConfigHome = "/.config";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class PosixSettingsLocation final : public SettingsLocation {
 public:
  std::string settings_path() override {
    SettingsPlace place;
    place.program_folder = program_folder();
    const std::string beside = ini_beside(place.program_folder);
    place.folder_holds_ini = access(beside.c_str(), F_OK) == 0;
    place.folder_writable = access(place.program_folder.c_str(), W_OK) == 0;
    place.xdg_config_home = environment("XDG_CONFIG_HOME");
    place.home = environment("HOME");
    return settings_file_path(place);
  }
};

}  // namespace

std::string ini_beside(const std::string& program_folder) {
  return program_folder + "/" + kIniName;
}

std::string settings_file_path(const SettingsPlace& place) {
  // An existing file wins even in a folder that can't be written. Otherwise, with XDG_CONFIG_HOME
  // unset and HOME "/home/u", the folder is "/home/u/.config/tolvi/".
  if (place.folder_holds_ini || place.folder_writable) return ini_beside(place.program_folder);
  // A relative XDG_CONFIG_HOME is invalid and is ignored.
  if (!place.xdg_config_home.empty() && place.xdg_config_home.front() == '/')
    return place.xdg_config_home + kConfigFolder + kIniName;
  if (!place.home.empty()) return place.home + kDefaultConfigHome + kConfigFolder + kIniName;
  // With neither variable usable, the path beside the program is the last resort, writable or not.
  return ini_beside(place.program_folder);
}

std::string program_folder() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !exe.has_parent_path()) return ".";
  const std::string folder = exe.parent_path().string();
  return folder.empty() ? "/" : folder;
}

SettingsLocation& posix_settings_location() {
  static PosixSettingsLocation location;
  return location;
}

}  // namespace tolvi
