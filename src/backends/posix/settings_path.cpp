#include "backends/posix/settings_path.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "startup/settings_location.h"

namespace tolvi {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string program_folder() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !exe.has_parent_path()) return ".";
  const std::string folder = exe.parent_path().string();
  return folder.empty() ? "/" : folder;
}

std::string settings_path() {
  SettingsPlace place;
  place.program_folder = program_folder();
  const std::string beside = ini_beside(place.program_folder);
  place.folder_holds_ini = access(beside.c_str(), F_OK) == 0;
  place.folder_writable = access(place.program_folder.c_str(), W_OK) == 0;
  place.xdg_config_home = environment("XDG_CONFIG_HOME");
  place.home = environment("HOME");
  return settings_file_path(place);
}

}  // namespace tolvi
