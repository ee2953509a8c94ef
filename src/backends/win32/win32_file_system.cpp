/*
 * Answers directory, attribute and time queries through the wide Win32 calls, widening UTF-8 paths
 * on the way in and narrowing names on the way out. A failing query stores its error code in the
 * file system object, and error_text turns the latest one into a message on request; a later
 * success does not clear it. Both objects are function-local statics, built on first use and
 * shared by their callers.
 */
#include "backends/win32/win32_file_system.h"

#include <windows.h>

#include "backends/win32/wide_text.h"

namespace tolvi::win32 {

namespace {

constexpr DWORD kCloudFilesTag = 0x9000001A;      // IO_REPARSE_TAG_CLOUD
constexpr DWORD kCloudFilesTagMask = 0x0000F000;  // its sixteen variants

// The reparse tag of the reparse point at `path`; 0 when it cannot be read.
DWORD reparse_tag(const std::string& path) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(widen(path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  // dwReserved0 carries a reparse tag only when this attribute is set; otherwise its content is
  // undefined.
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? found.dwReserved0 : 0;
}

class Win32FileSystem final : public FileSystem {
 public:
  bool list(const std::string& pattern, std::vector<std::string>& names) override {
    names.clear();
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(widen(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return true;
      return fail(error);
    }
    do {
      names.push_back(narrow(found.cFileName));
    } while (FindNextFileW(search, &found));
    // Read before FindClose, which may replace the thread's last error. FindNextFileW returns zero
    // at the plain end of a listing too, so only the code tells that from a failure.
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return fail(error);
    return true;
  }

  std::optional<int> attributes(const std::string& path) override {
    const DWORD word = GetFileAttributesW(widen(path).c_str());
    if (word == INVALID_FILE_ATTRIBUTES) {
      fail(GetLastError());
      return std::nullopt;
    }
    if (word == FILE_ATTRIBUTE_NORMAL) return 0;
    if ((word & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && is_cloud_files_tag(reparse_tag(path)))
      return static_cast<int>(word & ~FILE_ATTRIBUTE_REPARSE_POINT);
    return static_cast<int>(word);
  }

  PathConvention path_convention() const override { return {'\\', true}; }

  std::string error_text() override { return system_error_text(last_error_); }

 private:
  bool fail(DWORD error) {
    last_error_ = error;
    return false;
  }

  DWORD last_error_ = ERROR_PATH_NOT_FOUND;
};

class Win32Clock final : public Clock {
 public:
  double seconds_since_midnight() override {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + now.wMilliseconds * 1e-3;
  }
};

}  // namespace

// Clearing bits 12 to 15 folds the variants together: 0x9000301A becomes 0x9000001A and matches.
bool is_cloud_files_tag(unsigned long tag) {
  return (tag & ~kCloudFilesTagMask) == kCloudFilesTag;
}

std::string system_error_text(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // The system allocates the text and stores its address through the cast pointer, so LocalFree
  // has to release it. A code without a message gives length 0 and an empty string.
  const DWORD length =
      FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length != 0 && text != nullptr ? std::wstring(text, length) : L"";
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
    message.pop_back();
  return narrow(message);
}

FileSystem& win32_file_system() {
  static Win32FileSystem files;
  return files;
}

Clock& win32_clock() {
  static Win32Clock clock;
  return clock;
}

}  // namespace tolvi::win32
