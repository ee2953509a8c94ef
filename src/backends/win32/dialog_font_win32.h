// The dialog's font on Win32: the first of its families that the system has.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tolvi::win32 {

// The families tried in order: the Japanese face name first, then the same list as on Linux.
std::vector<std::wstring> dialog_font_families();

// The first family of `families` that the system lists; the first of them when it lists none.
std::wstring first_installed_family(const std::vector<std::wstring>& families);

// The dialog's font at its pixel size times `scale` in the Japanese character set; the
// caller deletes it.
HFONT create_dialog_font(bool underlined, int scale = 1);

}  // namespace tolvi::win32
