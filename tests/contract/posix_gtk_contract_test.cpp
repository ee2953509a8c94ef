// The contract suites on the Linux desktop's services: POSIX files and settings,
// pictures decoded by gdk-pixbuf in the program's own decoder process, and the
// instance claims of posix/instance_lock.h (the X11 caption search is tried end
// to end, on an X server of its own).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <span>

#include "backends/gtk/isolated_loader.h"
#include "backends/gtk/pixbuf_loader.h"
#include "backends/posix/atomic_file.h"
#include "backends/posix/instance_lock.h"
#include "backends/posix/posix_file_system.h"
#include "file_system_contract.h"
#include "instance_contract.h"
#include "picture_loader_contract.h"
#include "support/temp_folder.h"

namespace tolvi::contract {
namespace {

class PosixGtkRig {
 public:
  static constexpr bool kShortNameMatching = true;  // the back end's own rule

  PosixGtkRig() { setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1); }
  ~PosixGtkRig() {
    end_other_instance();
    unsetenv("XDG_RUNTIME_DIR");
  }

  FileSystem& files() { return posix_file_system(); }
  SettingsStorage& storage() { return posix_settings_storage(); }
  std::unique_ptr<PictureLoader> loader() {
    return std::make_unique<gtk::IsolatedLoader>(std::function<void()>{}, TOLVI_BINARY);
  }
  bool from_bytes(std::span<const uint8_t> bytes, Surface& out) {
    return gtk::load_picture_bytes(bytes, out);
  }
  std::string folder() const { return folder_.path(); }
  std::string path(const std::string& name) const { return folder_.path() + "/" + name; }
  std::string write(const std::string& name, const std::string& bytes) {
    return folder_.write(name, bytes);
  }
  void remove(const std::string& name) { unlink(path(name).c_str()); }

  bool instance_running(const char* caption) { return locks_.held_elsewhere(caption); }
  bool claim_instance(const char* caption) { return locks_.claim(caption); }
  // Another process that claims `caption` and waits to be ended.
  void start_other_instance(const char* caption) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    other_ = fork();
    if (other_ == 0) {
      InstanceLocks locks;
      const char ok = locks.claim(caption) ? 'y' : 'n';
      if (write_all(fds[1], ok)) pause();
      _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(fds[0], &answer, 1), 1);
    close(fds[0]);
    close(fds[1]);
    ASSERT_EQ(answer, 'y');
  }
  void end_other_instance() {
    if (other_ <= 0) return;
    kill(other_, SIGKILL);
    waitpid(other_, nullptr, 0);
    other_ = -1;
  }

 private:
  static bool write_all(int fd, char c) { return ::write(fd, &c, 1) == 1; }

  testing::TempFolder folder_;
  InstanceLocks locks_;
  pid_t other_ = -1;
};

using Rigs = ::testing::Types<PosixGtkRig>;
INSTANTIATE_TYPED_TEST_SUITE_P(PosixGtk, PictureLoaderContract, Rigs);
INSTANTIATE_TYPED_TEST_SUITE_P(PosixGtk, FileSystemContract, Rigs);
INSTANTIATE_TYPED_TEST_SUITE_P(PosixGtk, SettingsStorageContract, Rigs);
INSTANTIATE_TYPED_TEST_SUITE_P(PosixGtk, InstanceContract, Rigs);

}  // namespace
}  // namespace tolvi::contract
