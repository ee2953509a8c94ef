#include "backends/win32/command_line.h"

namespace tolvi::win32 {

namespace {

bool is_blank(wchar_t c) {
  return c == L' ' || c == L'\t';
}

}  // namespace

std::wstring argument_tail(const wchar_t* command_line) {
  if (command_line == nullptr) return {};
  const wchar_t* p = command_line;
  // As the C runtime reads the program name: a quoted name ends at its closing
  // quote, any other at the first blank.
  if (*p == L'"') {
    ++p;
    while (*p != L'\0' && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p != L'\0' && !is_blank(*p)) ++p;
  }
  while (is_blank(*p)) ++p;
  return p;
}

}  // namespace tolvi::win32
