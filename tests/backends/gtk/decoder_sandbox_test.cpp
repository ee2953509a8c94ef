// The decoder's lock-down, seen from inside: a hostile decoder (tests/decoder_probe/)
// runs the real set-up and then tries to read and write the user's files, reach the
// network and a display socket, trace or signal its parent, fork and exec, and write
// anywhere but its result. Every attempt must be refused. The same attempts from this
// process go through, so the targets are real. A running decoder's /proc status shows
// the filter, no_new_privs and its own namespaces. Where the kernel lacks a mechanism,
// the others still hold and the loader says once which is missing.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// What /proc shows of process `pid`: its no_new_privs and filter lines, whether each
// namespace is its own, whether its environment has HOME.
std::string process_status(pid_t pid) {
  const std::string at = "/proc/" + std::to_string(pid);
  std::ifstream status(at + "/status");
  std::string line, seen;
  while (std::getline(status, line)) {
    if (line.starts_with("NoNewPrivs:") || line.starts_with("Seccomp:")) seen += line + "\n";
  }
  for (const char* name : {"user", "net", "ipc", "mnt"}) {
    const std::string mine = std::filesystem::read_symlink("/proc/self/ns/" + std::string(name));
    std::error_code error;
    const std::string its = std::filesystem::read_symlink(at + "/ns/" + name, error);
    seen += std::string(name) + (error ? " gone" : its != mine ? " own" : " shared") + "\n";
  }
  std::ifstream environment(at + "/environ");
  const std::string variables(std::istreambuf_iterator<char>(environment), {});
  seen += variables.find("HOME=") == std::string::npos ? "no HOME\n" : "HOME\n";
  return seen;
}

// Our child processes.
std::vector<pid_t> children() {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid()) found.push_back(std::stoi(entry.path().filename().string()));
  }
  return found;
}

TEST(DecoderSandbox, ARunningDecoderHasTheFilterNoNewPrivilegesItsOwnNamespacesAndNoHome) {
  if (!kLockedDown) GTEST_SKIP() << "the checking build runs the decoder without its lock-down";
  testing::TempFolder folder;
  const std::string probe = folder.write("probe.bmp", "tolvi-probe\nlinger 400\ntcp 1\n");
  std::string status;
  const auto look = [&] {
    // The first look at a locked-down decoder (it starts without the lock-down).
    for (const pid_t child : children()) {
      if (status.find("Seccomp:\t2") == std::string::npos) status = process_status(child);
    }
  };
  Surface report;
  ASSERT_TRUE(IsolatedLoader(look, TOLVI_DECODER_PROBE).load(probe, report));
  EXPECT_EQ(status, "NoNewPrivs:\t1\nSeccomp:\t2\nuser own\nnet own\nipc own\nmnt own\nno HOME\n");
}

// Makes this process and what it starts find no namespaces and no Landlock, as an older
// or stricter kernel would.
bool refuse_namespaces_and_landlock() {
  constexpr auto kNumber = offsetof(seccomp_data, nr);
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNumber),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unshare, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_landlock_create_ruleset, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

TEST(DecoderSandbox, WithoutSomeMechanismsTheOthersStillApplyAndTheLoaderSaysSoOnce) {
  if (!kLockedDown) GTEST_SKIP() << "the checking build runs the decoder without its lock-down";
  testing::TempFolder folder;
  const std::string key = folder.write("id_rsa", "secret");
  const std::string probe =
      folder.write("probe.bmp", "tolvi-probe\nhome-file " + key + "\nhome-folder " + folder.path() +
                                    "\ntcp 1\n");
  const std::string errors = folder.file("errors.txt");
  // In a child, which keeps the filter and its standard error to itself.
  const pid_t child = fork();
  if (child == 0) {
    const int error_file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (error_file < 0 || dup2(error_file, STDERR_FILENO) < 0) _exit(2);
    if (!refuse_namespaces_and_landlock()) _exit(3);
    IsolatedLoader loader({}, TOLVI_DECODER_PROBE);
    for (int load = 0; load < 2; ++load) {
      Surface report;
      if (!loader.load(probe, report)) _exit(4);
      for (const Pixel pixel : report.pixels()) {
        if (pixel != kRefused) _exit(5);  // the filter still refuses all
      }
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(folder.read("errors.txt"),
            "tolvi: the picture decoder runs without namespaces, Landlock (not available here)\n");
}

}  // namespace
}  // namespace tolvi::gtk
