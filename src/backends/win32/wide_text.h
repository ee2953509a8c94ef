// Text between the core's UTF-8 and the system's UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace tolvi::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace tolvi::win32
