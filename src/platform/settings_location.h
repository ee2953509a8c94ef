// Where the settings file lives, as the platform's conventions say.
#pragma once

#include <string>

namespace tolvi {

inline constexpr const char* kIniName = "Tolvi.ini";

class SettingsLocation {
 public:
  virtual ~SettingsLocation() = default;
  // The settings file's full path, formed anew on every call (the place can
  // change while the dialog is open).
  virtual std::string settings_path() = 0;
};

}  // namespace tolvi
