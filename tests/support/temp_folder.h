// A temporary folder for tests that need real files, removed with its contents.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tolvi::testing {

// Makes a uniquely named directory on construction and deletes the whole tree on destruction, so a
// test's files last as long as the object. It can't be copied, as two owners would delete the same
// tree.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tolvi-platform-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code error;
    // A test may have taken permissions off the folder itself; the owner's are put back first,
    // since removing the contents needs them.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Creates path()/name holding `bytes`; `mode` sets its permission bits.
  std::string write(const std::string& name, const std::string& bytes = "x",
                    mode_t mode = 0644) const {
    const std::string full = file(name);
    std::ofstream(full, std::ios::binary | std::ios::trunc) << bytes;
    // Set after writing because the umask doesn't touch chmod's bits, and a 0444 file could not be
    // reopened for writing by an ordinary user.
    chmod(full.c_str(), mode);
    return full;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
};

}  // namespace tolvi::testing
