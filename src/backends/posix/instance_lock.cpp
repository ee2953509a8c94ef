#include "backends/posix/instance_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace tolvi {

namespace {

constexpr const char* kSubfolder = "/tolvi";
constexpr const char* kFallbackPrefix = "/tmp/tolvi-";
constexpr const char* kSuffix = ".lock";
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// `folder` exists (made now if need be), is a real folder of ours, and no one
// else may write in it.
bool own_private_folder(const std::string& folder) {
  if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int open_lock(const std::string& path) {
  return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
}

// A write lock over the whole file, of the open file description.
struct flock whole_file_lock() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

}  // namespace

std::optional<std::string> instance_lock_folder(const char* runtime_dir) {
  std::string folder;
  if (runtime_dir != nullptr && runtime_dir[0] == '/') {
    folder = std::string(runtime_dir) + kSubfolder;
  } else {
    folder = kFallbackPrefix + std::to_string(geteuid());
  }
  if (!own_private_folder(folder)) return std::nullopt;
  return folder;
}

std::optional<std::string> InstanceLocks::path(std::string_view caption) {
  const std::optional<std::string> folder = instance_lock_folder(std::getenv("XDG_RUNTIME_DIR"));
  if (!folder) return std::nullopt;
  return *folder + "/" + std::string(caption) + kSuffix;
}

bool InstanceLocks::held_elsewhere(std::string_view caption) {
  if (std::find(claimed_.begin(), claimed_.end(), caption) != claimed_.end()) return false;
  const std::optional<std::string> file = path(caption);
  if (!file) return false;
  const int fd = open_lock(*file);
  if (fd < 0) return false;
  // Looked at, not taken: a look that took the lock, however briefly, would be
  // seen as a claim by a start looking at the same moment (two previews at once).
  struct flock lock = whole_file_lock();
  const bool held = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  close(fd);
  return held;
}

bool InstanceLocks::claim(std::string_view caption) {
  if (std::find(claimed_.begin(), claimed_.end(), caption) != claimed_.end()) return true;
  const std::optional<std::string> file = path(caption);
  if (!file) return true;
  const int fd = open_lock(*file);
  if (fd < 0) return true;
  struct flock lock = whole_file_lock();
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    const bool held = errno == EAGAIN || errno == EACCES;
    close(fd);
    return !held;
  }
  // The descriptor stays open, and the lock with it, until the process ends.
  claimed_.emplace_back(caption);
  return true;
}

}  // namespace tolvi
