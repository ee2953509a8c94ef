/*
 * Converts between code page 932 and UTF-8 by way of UTF-16, the form the system calls translate
 * to and from. Each direction chains to_utf16 and from_utf16, and returns nothing as soon as one
 * half reports text it cannot convert. Each half calls the system twice, first to measure the
 * result and then to fill a string of that size.
 */
#include "backends/win32/win32_text_encoding.h"

#include <windows.h>

namespace tolvi::win32 {

namespace {

constexpr UINT kCodePage932 = 932;

// The UTF-16 of `bytes` in `code_page`; nothing when they are not valid there.
std::optional<std::wstring> to_utf16(UINT code_page, std::string_view bytes) {
  // The system call reports a zero length as an error, so empty text, which is valid, is answered
  // here.
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  const int units =
      MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), units);
  return wide;
}

std::optional<std::string> from_utf16(UINT code_page, const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  BOOL lossy = FALSE;
  // CP_UTF8 takes no default-character flag; every UTF-16 text has a UTF-8 form.
  BOOL* lossy_flag = code_page == CP_UTF8 ? nullptr : &lossy;
  // Without this flag a character missing from the page could turn into a similar one without
  // setting lossy, and the text would change unnoticed.
  const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int bytes =
      WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, lossy_flag);
  if (bytes <= 0 || lossy) return std::nullopt;
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}

class Win32TextEncoding final : public TextEncoding {
 public:
  std::optional<std::string> cp932_to_utf8(std::string_view bytes) override {
    const auto wide = to_utf16(kCodePage932, bytes);
    if (!wide) return std::nullopt;
    return from_utf16(CP_UTF8, *wide);
  }

  std::optional<std::string> utf8_to_cp932(std::string_view text) override {
    const auto wide = to_utf16(CP_UTF8, text);
    if (!wide) return std::nullopt;
    return from_utf16(kCodePage932, *wide);
  }
};

}  // namespace

TextEncoding& win32_text_encoding() {
  static Win32TextEncoding encoding;
  return encoding;
}

}  // namespace tolvi::win32
