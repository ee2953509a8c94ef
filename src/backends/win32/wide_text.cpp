/*
 * Converts text both ways with two system calls, one to measure the result and one to fill a
 * string of that size.
 */
#include "backends/win32/wide_text.h"

#include <windows.h>

namespace tolvi::win32 {

std::wstring widen(std::string_view utf8) {
  // The system call fails on a length of 0, so empty text returns early.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), units);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  // With an explicit length no terminator is needed or counted: the single unit U+20AC gives 3
  // bytes.
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace tolvi::win32
