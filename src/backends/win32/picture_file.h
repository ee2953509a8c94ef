// Reading a picture file whole on Windows: only a regular file on a disk, so a
// folder or a device name (CON, NUL, COM1, ...) fails instead of blocking.
#pragma once

#include <optional>
#include <string>

namespace tolvi::win32 {

// Files above this size are not pictures the saver shows.
constexpr unsigned long long kMaxPictureFileBytes = 512ull << 20;

// The bytes of the file at `path` (UTF-8); nothing when it cannot be read.
std::optional<std::string> read_picture_file(const std::string& path);

}  // namespace tolvi::win32
