// The files built beside the Win32 tests, as Windows sees them under Wine.
#pragma once

#include <cstring>
#include <string>

namespace tolvi::win32::testing {

// A program built beside the tests, as Windows sees it (through Wine's Z: drive).
inline std::wstring windows_path(const char* unix_path) {
  std::wstring path = L"Z:" + std::wstring(unix_path, unix_path + std::strlen(unix_path));
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

}  // namespace tolvi::win32::testing
