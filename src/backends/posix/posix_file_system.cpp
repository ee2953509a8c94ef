/*
 * Lists folders, reads the attributes of a path and tells the local time through plain POSIX
 * calls. A listing splits its pattern into a folder and a name pattern, then matches the folder's
 * entries against the latter. When a listing or an attribute lookup fails, the error number is
 * kept in the one shared object, and the error text is made from it, so a later failure replaces
 * it.
 */
#include "backends/posix/posix_file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "backends/posix/wildcard.h"

namespace tolvi {

namespace {

constexpr mode_t kOwnerWrite = S_IWUSR;
constexpr PathConvention kPosixPaths{'/', false};

// The folder part and the name pattern of a listing pattern.
void split_pattern(const std::string& pattern, std::string& folder, std::string& name) {
  const auto slash = pattern.rfind('/');
  if (slash == std::string::npos) {
    folder = ".";
    name = pattern;
    return;
  }
  folder = slash == 0 ? "/" : pattern.substr(0, slash);
  name = pattern.substr(slash + 1);
}

class PosixFileSystem final : public FileSystem {
 public:
  bool list(const std::string& pattern, std::vector<std::string>& names) override {
    names.clear();
    std::string folder, name_pattern;
    split_pattern(pattern, folder, name_pattern);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return fail();
    // readdir returns null both at the end and on an error; only errno, cleared here, tells them
    // apart.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
      if (wildcard_match(name_pattern, entry->d_name)) names.emplace_back(entry->d_name);
    }
    // Kept before closedir can change it.
    const int read_error = errno;
    closedir(dir);
    if (read_error != 0) return fail(read_error);
    return true;
  }

  std::optional<int> attributes(const std::string& path) override {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
      fail();
      return std::nullopt;
    }
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string::npos
                                      ? std::string_view(path)
                                      : std::string_view(path).substr(slash + 1);
    int word = name.starts_with('.') ? kAttrHidden : 0;
    if (S_ISDIR(info.st_mode)) return word | kAttrFolder;
    if (!S_ISREG(info.st_mode)) return word | kAttrSystem;
    // Judged by the owner's write bit alone, not by whether this process may write.
    if ((info.st_mode & kOwnerWrite) == 0) return word | kAttrReadOnly;
    return word | kAttrArchive;
  }

  PathConvention path_convention() const override { return kPosixPaths; }

  std::string error_text() override { return std::strerror(last_error_); }

 private:
  bool fail(int error = errno) {
    last_error_ = error;
    return false;
  }

  int last_error_ = 0;
};

class SystemClock final : public Clock {
 public:
  double seconds_since_midnight() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // 01:02:03.5 local time gives 3600 + 120 + 3 + 0.5 = 3723.5.
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec * 1e-9;
  }
};

}  // namespace

FileSystem& posix_file_system() {
  static PosixFileSystem files;
  return files;
}

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

}  // namespace tolvi
