#include "backends/posix/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tolvi {

namespace {

constexpr mode_t kNewFileMode = 0666;

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The mode the new file gets: the old file's, else the default less the umask.
mode_t file_mode(const std::string& path) {
  struct stat old {};
  if (stat(path.c_str(), &old) == 0) return old.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return kNewFileMode & ~mask;
}

FileWriteResult failure(int error) {
  return {false, std::strerror(error)};
}

class PosixSettingsStorage final : public SettingsStorage {
 public:
  std::optional<std::string> read_file(const std::string& path) override {
    return read_whole_file(path);
  }
  FileWriteResult replace_file(const std::string& path, std::string_view bytes) override {
    return tolvi::replace_file(path, bytes);
  }
};

}  // namespace

std::optional<std::string> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

FileWriteResult replace_file(const std::string& path, std::string_view bytes) {
  const std::filesystem::path target(path);
  std::error_code error;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return failure(errno);
  errno = 0;
  const bool ok = fchmod(fd, file_mode(path)) == 0 && write_all(fd, bytes) && fsync(fd) == 0;
  int step_error = ok ? 0 : (errno != 0 ? errno : EIO);
  if (close(fd) != 0 && step_error == 0) step_error = errno;
  if (step_error == 0 && rename(temp.c_str(), path.c_str()) != 0) step_error = errno;
  if (step_error == 0) return {};
  unlink(temp.c_str());
  return failure(step_error);
}

SettingsStorage& posix_settings_storage() {
  static PosixSettingsStorage storage;
  return storage;
}

}  // namespace tolvi
