// Opening a picture file for reading, safely: only a regular file of a bounded size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tolvi {

// The largest picture file read at all: above it the file is refused before any byte of
// it is read (an uncompressed 32-bit bitmap at the pixel cap fits below it).
constexpr int64_t kMaxPictureFileBytes = int64_t{512} << 20;

// The picture at `path` open for reading (close-on-exec), or -1 when it is missing, not a
// regular file (a FIFO, a device or a folder is never waited on), empty or over
// kMaxPictureFileBytes.
int open_picture_file(const std::string& path);

// One state of a file: which file it is, its size and when it was last written. Two
// differ when the file was replaced or written in between.
struct FileState {
  uint64_t device = 0, inode = 0;
  int64_t size = 0, written_s = 0, written_ns = 0;
  bool operator==(const FileState&) const = default;
};
// The state of the open file `fd`, or of the file at `path` (links followed); nothing
// when there is none.
std::optional<FileState> file_state(int fd);
std::optional<FileState> file_state(const std::string& path);

}  // namespace tolvi
