// Opening a picture file for reading, safely: only a regular file of a bounded size.
#pragma once

#include <cstdint>
#include <string>

namespace tolvi {

// The largest picture file read at all: above it the file is refused before any byte of
// it is read (an uncompressed 32-bit bitmap at the pixel cap fits below it).
constexpr int64_t kMaxPictureFileBytes = int64_t{512} << 20;

// The picture at `path` open for reading (close-on-exec), or -1 when it is missing, not a
// regular file (a FIFO, a device or a folder is never waited on), empty or over
// kMaxPictureFileBytes.
int open_picture_file(const std::string& path);

}  // namespace tolvi
