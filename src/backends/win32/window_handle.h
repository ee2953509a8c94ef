// Window handles given on the command line (/p HWND, /c:HWND). A handle's value
// fits in 32 bits; a 64-bit program widens it as Windows does, with its sign.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace tolvi::win32 {

// The handle with this 32-bit value, sign-extended where handles are wider.
HWND window_from_value(uint32_t value);

// The window /c:HWND names for the dialog to be owned by; null when the text
// names none, or no window that exists.
HWND dialog_owner(const std::string& text);

}  // namespace tolvi::win32
