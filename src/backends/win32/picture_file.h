// Reading a picture file whole on Windows: only a regular file on a disk, so a
// folder or a device name (CON, NUL, COM1, ...) fails instead of blocking, and
// only one of at most kMaxPictureFileBytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tolvi::win32 {

// Files above this size are not pictures the saver shows.
constexpr unsigned long long kMaxPictureFileBytes = 512ull << 20;

// The file at `path` (UTF-8) opened for reading, when it is a disk file of a size
// from 1 byte to kMaxPictureFileBytes; INVALID_HANDLE_VALUE otherwise.
HANDLE open_picture_file(const std::string& path);

// The whole of an open picture file, read from its start; nothing when it cannot be
// read or is not a disk file of an allowed size.
std::optional<std::string> read_picture_handle(HANDLE file);

// The bytes of the file at `path` (UTF-8); nothing when it cannot be read.
std::optional<std::string> read_picture_file(const std::string& path);

// One state of a file: which file it is, its size and when it was last written. Two
// differ when the file was replaced or written in between.
struct FileState {
  uint32_t volume = 0;
  uint64_t index = 0, size = 0, written = 0;
  bool operator==(const FileState&) const = default;
};
// The state of the open file, or of the file at `path` (UTF-8); nothing when there
// is none.
std::optional<FileState> file_state(HANDLE file);
std::optional<FileState> file_state(const std::string& path);

}  // namespace tolvi::win32
