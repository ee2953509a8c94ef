#include "backends/win32/settings_place.h"

#include <windows.h>

#include <shlobj.h>

#include <string>

#include "backends/win32/wide_text.h"

namespace tolvi::win32 {

namespace {

constexpr const wchar_t* kIniName = L"Tolvi.ini";
constexpr const wchar_t* kAppDataFolder = L"Tolvi";
constexpr DWORD kLongPath = 32768;

std::wstring parent_of(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring module_path() {
  std::wstring path(kLongPath, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), kLongPath);
  path.resize(length < kLongPath ? length : 0);
  return path;
}

std::wstring app_data_folder() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
    return {};
  return std::wstring(folder) + L"\\" + kAppDataFolder;
}

// Makes `folder` and its missing parents.
void make_folders(const std::wstring& folder) {
  if (folder.empty() || GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  make_folders(parent_of(folder));
  CreateDirectoryW(folder.c_str(), nullptr);
}

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::string program_folder() {
  return narrow(parent_of(module_path()));
}

bool folder_writable(const std::string& folder) {
  const std::wstring probe =
      widen(folder) + L"\\~tolvi" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::string settings_path() {
  const std::string folder = program_folder();
  if (!folder.empty() && folder_writable(folder)) return folder + "\\" + narrow(kIniName);
  const std::wstring fallback = app_data_folder();
  if (fallback.empty()) return folder + "\\" + narrow(kIniName);
  return narrow(fallback + L"\\" + kIniName);
}

std::optional<std::string> read_whole_file(const std::string& path) {
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[64 * 1024];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got != 0)
    bytes.append(buffer, got);
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

bool replace_file(const std::string& path, std::string_view bytes) {
  const std::wstring target = widen(path);
  make_folders(parent_of(target));
  const std::wstring temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool written = write_all(file, bytes) && FlushFileBuffers(file);
  CloseHandle(file);
  if (written && MoveFileExW(temporary.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileW(temporary.c_str());
  return false;
}

}  // namespace tolvi::win32
