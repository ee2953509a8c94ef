#include "backends/posix/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "backends/posix/in_place_rewrite.h"

namespace tolvi {

namespace {

namespace fs = std::filesystem;

constexpr mode_t kNewFileMode = 0666;
constexpr int kMaxLinks = 40;  // as the system's own limit on links in a path
// A file being rewritten in place holds the old text, a record of the new one and a
// trailer (in_place_rewrite.h).
constexpr off_t kMaxReadBytes = 2 * static_cast<off_t>(kMaxSettingsFileBytes) + 64;
// A new file's name while a save gives it to the old one: "Tolvi.ini.saving-<pid>-<n>".
constexpr const char* kSavingInfix = ".saving-";

FileWriteResult failure(int error) {
  return {false, std::strerror(error)};
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The file a chain of symbolic links at `path` ends at (`path` itself when it is none);
// nothing when the chain loops.
std::optional<std::string> link_target(const std::string& path) {
  fs::path at(path);
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(at, error))) return at.string();
    const fs::path next = fs::read_symlink(at, error);
    if (error) return std::nullopt;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return std::nullopt;
}

// The termination signals held back while a save runs, delivered when it is over.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_;
};

// Gives the new file at `fd` its mode, and writes the whole of `bytes` to it and to the
// disk; the error number, or 0.
int write_new(int fd, std::string_view bytes, mode_t mode) {
  if (fchmod(fd, mode) != 0 || !write_all(fd, bytes) || fsync(fd) != 0) return errno;
  return 0;
}

// The name a save by this process gives its new file beside `target` before the rename.
std::string saving_name(const std::string& target, int attempt) {
  return target + kSavingInfix + std::to_string(getpid()) + "-" + std::to_string(attempt);
}

// Removes what saves of `target` by processes that no longer run left behind (a kill
// between naming the new file and renaming it).
void remove_leftovers(const std::string& target) {
  const fs::path path(target);
  const std::string prefix = path.filename().string() + kSavingInfix;
  std::error_code error;
  for (const auto& entry :
       fs::directory_iterator(path.parent_path().empty() ? "." : path.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const pid_t saver = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
    if (saver > 0 && kill(saver, 0) != 0 && errno == ESRCH) unlink(entry.path().c_str());
  }
}

// `bytes` in a new named file beside `target`, renamed over it; the error number, or 0.
int replace_by_named_file(const std::string& target, std::string_view bytes, mode_t mode) {
  std::string name;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt <= kMaxLinks; ++attempt) {
    name = saving_name(target, attempt);
    fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int error = write_new(fd, bytes, mode);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(name.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) unlink(name.c_str());
  return error;
}

// Gives the unnamed file open on `fd` a fresh name beside `target`; the error number, or 0.
int give_name(int fd, const std::string& target, std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0;; ++attempt) {
    name = saving_name(target, attempt);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST || attempt == kMaxLinks) return errno;
  }
}

// `bytes` in a new file beside `target`, renamed over it once whole; the error number,
// or 0. The new file has no name while it is written, where the system allows that, and
// is given one just before the rename.
int replace_by_rename(const std::string& target, std::string_view bytes, mode_t mode) {
  const fs::path folder = fs::path(target).parent_path();
  const std::string folder_text = folder.empty() ? "." : folder.string();
  const int fd = open(folder_text.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    return replace_by_named_file(target, bytes, mode);
  }
  if (fd < 0) return errno;
  int error = write_new(fd, bytes, mode);
  std::string name;
  if (error == 0) error = give_name(fd, target, name);
  close(fd);
  if (error == ENOENT) return replace_by_named_file(target, bytes, mode);  // no /proc
  if (error == 0 && rename(name.c_str(), target.c_str()) != 0) {
    error = errno;
    unlink(name.c_str());
  }
  return error;
}

// At most `limit` bytes of the file open on `fd`; nothing when it holds more or cannot be read.
std::optional<std::string> read_bounded(int fd, std::size_t limit) {
  std::string bytes;
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(got));
    if (bytes.size() > limit) return std::nullopt;  // it grew meanwhile
  }
}

class PosixSettingsStorage final : public SettingsStorage {
 public:
  std::optional<std::string> read_file(const std::string& path) override {
    return read_settings_file(path);
  }
  FileWriteResult replace_file(const std::string& path, std::string_view bytes) override {
    return tolvi::replace_file(path, bytes);
  }
};

}  // namespace

std::optional<std::string> read_settings_file(const std::string& path) {
  // Never waits for a FIFO's writer; reads no more than a file with a record can hold.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> bytes;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxReadBytes) {
    bytes = read_bounded(fd, static_cast<std::size_t>(kMaxReadBytes));
  }
  close(fd);
  if (!bytes) return std::nullopt;
  const std::optional<std::string_view> text = settings_text(*bytes, kMaxSettingsFileBytes);
  if (!text) return std::nullopt;
  return std::string(*text);
}

FileWriteResult replace_file(const std::string& path, std::string_view bytes) {
  const std::optional<std::string> target = link_target(path);
  if (!target) return failure(ELOOP);
  const fs::path folder = fs::path(*target).parent_path();
  std::error_code ignored;
  if (!folder.empty()) fs::create_directories(folder, ignored);
  struct stat old {};
  const bool exists = stat(target->c_str(), &old) == 0;
  if (exists && ((old.st_mode & S_IWUSR) == 0 || access(target->c_str(), W_OK) != 0)) {
    return failure(EACCES);
  }
  mode_t mode = old.st_mode & 07777;
  if (!exists) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = kNewFileMode & ~mask;
  }
  const HeldSignals held;
  remove_leftovers(*target);
  int error = replace_by_rename(*target, bytes, mode);
  if (error != 0 && exists && (error == EACCES || error == EPERM)) {
    error = rewrite_in_place(*target, bytes);
  }
  if (error != 0) return failure(error);
  return {};
}

SettingsStorage& posix_settings_storage() {
  static PosixSettingsStorage storage;
  return storage;
}

}  // namespace tolvi
