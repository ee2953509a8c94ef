// Conversions between the core's UTF-8 text and the UTF-16 of the Win32 API.
#pragma once

#include <string>
#include <string_view>

namespace tolvi::win32 {

// UTF-8 to UTF-16; a byte that is not valid UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view utf8);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string narrow(std::wstring_view utf16);

}  // namespace tolvi::win32
