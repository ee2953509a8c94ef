// Until the core takes its text conversion from the back end: the one iconv
// conversion the core makes (CP932 to UTF-8), on MultiByteToWideChar.
#pragma once

#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

using iconv_t = void*;

// The names are ignored because the conversion is fixed. The handle is a mere marker, different
// from the -1 by which iconv_open reports failure.
inline iconv_t iconv_open(const char*, const char*) {
  return reinterpret_cast<iconv_t>(1);
}
inline int iconv_close(iconv_t) {
  return 0;
}
inline std::size_t iconv(iconv_t, char** in, std::size_t* in_left, char** out,
                         std::size_t* out_left) {
  if (*in_left == 0) return 0;
  // With no output buffer this call only counts UTF-16 units; malformed input gives 0 and so
  // fails. Two kanji, 4 bytes in CP932, make 2 units and then 6 bytes of UTF-8.
  const int units =
      MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, *in, static_cast<int>(*in_left), nullptr, 0);
  if (units <= 0) return static_cast<std::size_t>(-1);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, *in, static_cast<int>(*in_left), wide.data(),
                      units);
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  // Checked before anything is written, so a failed call leaves the caller's pointers and counts
  // as they were.
  if (bytes < 0 || static_cast<std::size_t>(bytes) > *out_left) return static_cast<std::size_t>(-1);
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, *out, bytes, nullptr, nullptr);
  *in += *in_left;
  *in_left = 0;
  *out += bytes;
  *out_left -= static_cast<std::size_t>(bytes);
  return 0;
}
