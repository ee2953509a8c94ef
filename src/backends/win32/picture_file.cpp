/*
 * Opens picture files, reads them whole and takes a snapshot of their identity, size and write
 * time. The functions that take a path close the handle they open, while those that take a handle
 * leave it open for the caller. The size is checked at opening and again at reading, because the
 * file is shared for writing and may change in between.
 */
#include "backends/win32/picture_file.h"

#include "backends/win32/wide_text.h"

namespace tolvi::win32 {

namespace {

// The size of a disk file of an allowed size; nothing for anything else.
std::optional<std::size_t> allowed_size(HANDLE file) {
  LARGE_INTEGER size{};
  // The upper limit, 512 MiB, also keeps the size within the DWORD count that ReadFile takes in
  // read_picture_handle.
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart <= 0 ||
      static_cast<unsigned long long>(size.QuadPart) > kMaxPictureFileBytes)
    return std::nullopt;
  return static_cast<std::size_t>(size.QuadPart);
}

}  // namespace

HANDLE open_picture_file(const std::string& path) {
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  if (allowed_size(file)) return file;
  CloseHandle(file);
  return INVALID_HANDLE_VALUE;
}

std::optional<std::string> read_picture_handle(HANDLE file) {
  const std::optional<std::size_t> size = allowed_size(file);
  LARGE_INTEGER start{};
  if (!size || !SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return std::nullopt;
  std::string data(*size, '\0');
  DWORD got = 0;
  // A short read fails too: if the file shrank after its size was taken, the tail of data would
  // still be the zeros it was filled with.
  if (!ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) ||
      got != data.size())
    return std::nullopt;
  return data;
}

std::optional<std::string> read_picture_file(const std::string& path) {
  HANDLE file = open_picture_file(path);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> bytes;
  // The read may allocate up to 512 MiB; catching the failure here lets CloseHandle below still
  // run.
  try {
    bytes = read_picture_handle(file);
  } catch (const std::bad_alloc&) {
    bytes.reset();
  }
  CloseHandle(file);
  return bytes;
}

std::optional<FileState> file_state(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  // Widening comes before the shift, since a 32-bit value cannot be shifted by 32. High 1 and low
  // 2 give 0x100000002.
  const auto wide = [](DWORD high, DWORD low) { return (uint64_t{high} << 32) | low; };
  return FileState{info.dwVolumeSerialNumber, wide(info.nFileIndexHigh, info.nFileIndexLow),
                   wide(info.nFileSizeHigh, info.nFileSizeLow),
                   wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
}

std::optional<FileState> file_state(const std::string& path) {
  // Asks for no access to the contents and lets others do anything meanwhile.
  HANDLE file =
      CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileState> state = file_state(file);
  CloseHandle(file);
  return state;
}

}  // namespace tolvi::win32
