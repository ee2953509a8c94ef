// The decoder's lock-down, seen from inside: a hostile decoder (tests/decoder_probe/)
// runs the real set-up and then tries to read and write the user's files, reach the
// network and a display socket, trace or signal its parent, fork and exec, and write
// anywhere but its result. Every attempt must be refused. The same attempts from this
// process go through, so the targets are real. A running decoder's /proc status shows
// the filter, no_new_privs and its own namespaces.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "backends/gtk/isolated_loader.h"
#include "support/temp_folder.h"

namespace tolvi::gtk {
namespace {

// The checking build leaves the lock-down out (see decoder_sandbox.cpp).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLockedDown = false;
#elif defined(__has_feature)
constexpr bool kLockedDown = !__has_feature(address_sanitizer);
#else
constexpr bool kLockedDown = true;
#endif

constexpr Pixel kRefused = 0x00FFFFFF;
// The probe's attempts, in the order of its report.
constexpr const char* kAttempts[] = {
    "read a file in the home folder",
    "append to a file in the home folder",
    "create a file in the home folder",
    "make a TCP socket",
    "make a Unix socket",
    "connect over TCP",
    "ptrace its parent",
    "read its parent's memory",
    "signal its parent",
    "fork",
    "write on standard output",
    "write on standard error",
    "see the environment",
    "connect to the display's socket",
    "connect to the display's abstract socket",
    "exec a shell",
};

// A listening socket (Unix at a path or abstract name, or TCP on the loopback).
class Listener {
 public:
  explicit Listener(const std::string& name) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    if (name.starts_with('@')) address.sun_path[0] = '\0';
    size_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    std::memcpy(&address_, &address, sizeof address);
    listening_ =
        bind(fd_, reinterpret_cast<sockaddr*>(&address), size_) == 0 && listen(fd_, 4) == 0;
  }
  Listener() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size_ = sizeof address;
    listening_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), size_) == 0 &&
                 listen(fd_, 4) == 0 &&
                 getsockname(fd_, reinterpret_cast<sockaddr*>(&address_), &size_) == 0;
  }
  ~Listener() { close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  bool listening() const { return listening_; }
  int port() const { return ntohs(reinterpret_cast<const sockaddr_in*>(&address_)->sin_port); }
  // Whether this process can connect to it.
  bool reachable() const {
    const int fd = socket(address_.ss_family, SOCK_STREAM, 0);
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address_), size_) == 0;
    close(fd);
    return connected;
  }

 private:
  int fd_;
  sockaddr_storage address_{};
  socklen_t size_ = 0;
  bool listening_ = false;
};

TEST(DecoderSandbox, AHostileDecoderIsRefusedEveryAttemptOutsideItsWork) {
  if (!kLockedDown) GTEST_SKIP() << "the checking build runs the decoder without its lock-down";
  testing::TempFolder folder;
  const std::string home = folder.path();
  const std::string key = folder.write("id_rsa", "secret");
  const std::string display = folder.file("X0");
  const std::string abstract = "@tolvi-display-" + std::to_string(getpid());
  const Listener display_socket(display), abstract_socket(abstract), tcp;
  ASSERT_TRUE(display_socket.listening() && abstract_socket.listening() && tcp.listening());
  // From here, every target is there.
  ASSERT_TRUE(std::ifstream(key).good());
  ASSERT_TRUE(display_socket.reachable() && abstract_socket.reachable() && tcp.reachable());

  const std::string probe =
      folder.write("probe.bmp", "tolvi-probe\nhome-file " + key + "\nhome-folder " + home +
                                    "\nsocket " + display + "\nsocket " + abstract + "\ntcp " +
                                    std::to_string(tcp.port()) + "\n");
  Surface report;
  ASSERT_TRUE(IsolatedLoader({}, TOLVI_DECODER_PROBE).load(probe, report))
      << "no report: the decoder failed, or its exec went through";
  ASSERT_EQ(report.width(), static_cast<int>(std::size(kAttempts)));
  for (int i = 0; i < report.width(); ++i) {
    EXPECT_EQ(report.at(i, 0), kRefused) << "the decoder could " << kAttempts[i];
  }
  EXPECT_FALSE(std::filesystem::exists(folder.file("planted")));
}

}  // namespace
}  // namespace tolvi::gtk
