/*
 * Picks the path of the settings file, reads the file whole and replaces it whole. The path comes
 * from a trial: the program's folder if a probe file can be created there, else a folder under the
 * roaming application data. A save encodes the text, makes missing folders, then writes, flushes
 * and moves a temporary file, in that order, so the target is touched only once the new bytes are
 * complete. A failed read gives nothing; a failed save gives the system's error text.
 */
#include "backends/win32/settings_place.h"

#include <windows.h>

#include <shlobj.h>

#include <string>

#include "backends/win32/decoder_process.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_file_system.h"
#include "backends/win32/win32_text_encoding.h"

namespace tolvi::win32 {

namespace {

constexpr const wchar_t* kIniName = L"Tolvi.ini";
constexpr const wchar_t* kAppDataFolder = L"Tolvi";
constexpr ULONGLONG kRetrySharingMs = 1000;
constexpr DWORD kRetryStepMs = 50;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// The largest settings file read: anything larger reads as missing.
constexpr LONGLONG kMaxSettingsFileBytes = LONGLONG{1} << 20;

std::wstring parent_of(const std::wstring& path) {
  // C:\a\b gives C:\a. A name without a slash gives an empty string, which ends the recursion in
  // make_folders.
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring app_data_folder() {
  PWSTR folder = nullptr;
  std::wstring path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder)))
    path = std::wstring(folder) + L"\\" + kAppDataFolder;
  // Runs after a failure as well; CoTaskMemFree accepts null.
  CoTaskMemFree(folder);
  return path;
}

// Makes `folder` and its missing parents.
void make_folders(const std::wstring& folder) {
  if (folder.empty() || GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  // Parents come first, as CreateDirectoryW makes only the last part of a path. A failure is not
  // reported here; it shows when replace_file cannot create its temporary file.
  make_folders(parent_of(folder));
  CreateDirectoryW(folder.c_str(), nullptr);
}

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile counts in a DWORD, so one call is given at most 1 GiB. The loop goes on after a
    // partial write, and a write of 0 bytes counts as failure, or it would never end.
    const auto chunk = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::string program_folder() {
  return narrow(parent_of(this_program_path()));
}

bool folder_writable(const std::string& folder) {
  // The process id keeps the probes of two running instances apart.
  const std::wstring probe =
      widen(folder) + L"\\~tolvi" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  // CREATE_NEW fails rather than overwrite a file of that name, and the delete-on-close flag makes
  // CloseHandle remove the probe.
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::string settings_file_bytes(std::string_view text, TextEncoding& encoding) {
  if (const auto cp932 = encoding.utf8_to_cp932(text)) return *cp932;
  std::string bytes(kUtf8Mark);
  bytes += text;
  return bytes;
}

namespace {

class Win32SettingsLocation final : public SettingsLocation {
 public:
  std::string settings_path() override {
    const std::string folder = program_folder();
    const std::string name = narrow(kIniName);
    if (!folder.empty() && folder_writable(folder)) return folder + "\\" + name;
    const std::wstring fallback = app_data_folder();
    // With no fallback folder the path stays beside the program, where an existing file may still
    // be readable.
    if (fallback.empty()) return folder + "\\" + name;
    return narrow(fallback) + "\\" + name;
  }
};

class Win32SettingsStorage final : public SettingsStorage {
 public:
  std::optional<std::string> read_file(const std::string& path) override;
  FileWriteResult replace_file(const std::string& path, std::string_view text) override;
};

// Only a file on a disk (no pipe, console or device) of at most kMaxSettingsFileBytes.
std::optional<std::string> Win32SettingsStorage::read_file(const std::string& path) {
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) ||
      size.QuadPart > kMaxSettingsFileBytes) {
    CloseHandle(file);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[64 * 1024];
  DWORD got = 0;
  BOOL ok = FALSE;
  // A successful read of 0 bytes is the end of the file and leaves ok true, so an empty file gives
  // an empty string, not nothing.
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got != 0) {
    bytes.append(buffer, got);
    if (static_cast<LONGLONG>(bytes.size()) > kMaxSettingsFileBytes) ok = FALSE;  // it grew
    if (!ok) break;
  }
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

// Whether a failed replace may be another program holding the file for a moment
// (a virus scanner, an indexer, a synchronising client).
bool held_by_another(DWORD error, const std::wstring& target) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  // Access is also denied when the target is read-only or a folder, which waiting does not cure,
  // so only an existing target with neither attribute is worth another try.
  const DWORD word = GetFileAttributesW(target.c_str());
  return word != INVALID_FILE_ATTRIBUTES &&
         (word & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

// Moves `from` over `to`, trying again for up to kRetrySharingMs while another
// program holds `to`. The last error is the move's.
bool move_over(const std::wstring& from, const std::wstring& to) {
  const ULONGLONG deadline = GetTickCount64() + kRetrySharingMs;
  for (;;) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    // Kept at once, because held_by_another may call GetFileAttributesW, which can change the last
    // error.
    const DWORD error = GetLastError();
    // The deadline is tested only after a failed move, so at least one is tried; steps of 50 ms
    // leave room for about 20 more within the 1000 ms.
    if (!held_by_another(error, to) || GetTickCount64() >= deadline) {
      SetLastError(error);
      return false;
    }
    Sleep(kRetryStepMs);
  }
}

FileWriteResult failure(DWORD error) {
  return {false, system_error_text(error)};
}

FileWriteResult Win32SettingsStorage::replace_file(const std::string& path, std::string_view text) {
  const std::string bytes = settings_file_bytes(text, win32_text_encoding());
  const std::wstring target = widen(path);
  make_folders(parent_of(target));
  // For process 1234 this is Tolvi.ini.1234.tmp. It shares the target's folder because the move,
  // without MOVEFILE_COPY_ALLOWED, cannot cross volumes.
  const std::wstring temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure(GetLastError());
  const bool written = write_all(file, bytes) && FlushFileBuffers(file);
  // Taken before CloseHandle, which may change the last error.
  const DWORD write_error = written ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (written && move_over(temporary, target)) return {};
  // Read before DeleteFileW for the same reason; after a failed move it is the error that
  // move_over put back.
  const DWORD error = written ? GetLastError() : write_error;
  DeleteFileW(temporary.c_str());
  return failure(error);
}

}  // namespace

SettingsLocation& win32_settings_location() {
  static Win32SettingsLocation location;
  return location;
}

SettingsStorage& win32_settings_storage() {
  static Win32SettingsStorage storage;
  return storage;
}

}  // namespace tolvi::win32
