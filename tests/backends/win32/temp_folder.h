// A fresh folder under the system's temporary folder for the Win32 back end's
// tests, its name holding Japanese characters so that every path is Unicode;
// removed with its contents.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "backends/win32/wide_text.h"

namespace tolvi::win32::testing {

class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    path_ = std::filesystem::path(base) / (L"tolvi-写真-" + std::to_wstring(GetCurrentProcessId()) +
                                           L"-" + std::to_wstring(++count_));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's path in UTF-8, with backslashes and no trailing one.
  std::string path() const { return narrow(path_.wstring()); }
  // path() + "\" + name (UTF-8).
  std::string file(const std::string& name) const { return path() + "\\" + name; }
  // Writes `bytes` to the file `name` (UTF-8) and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / widen(name), std::ios::binary) << bytes;
    return file(name);
  }

 private:
  static inline int count_ = 0;
  std::filesystem::path path_;
};

}  // namespace tolvi::win32::testing
