/*
 * Opens pictures and checks them through the descriptor, so that the file checked is the one later
 * read, and takes snapshots of a file's state for comparing.
 */
#include "backends/posix/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvi {

int open_picture_file(const std::string& path) {
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat info {};
  // Exactly 512 MiB still passes; one byte more is refused.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      info.st_size > kMaxPictureFileBytes) {
    close(fd);
    return -1;
  }
  // Only the open had to be non-blocking; the caller gets the descriptor with that flag cleared
  // where possible.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

namespace {

// The nanoseconds tell apart two same-sized writes within one second.
FileState state_of(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
          static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
          static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

}  // namespace

std::optional<FileState> file_state(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::nullopt;
  return state_of(info);
}

std::optional<FileState> file_state(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return state_of(info);
}

}  // namespace tolvi
