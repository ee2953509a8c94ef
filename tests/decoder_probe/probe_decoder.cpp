// The program with a hostile decoder mode, standing in for a picture library taken over
// by a picture: after the real set-up and lock-down (decoder_main), a "picture" that
// starts with kProbeKey makes it try what an attacker would, and hand back one pixel per
// attempt: white when the attempt was refused, red when it went through. A script with
// the line "fail" hands back nothing instead when all were refused (a failed load for
// the saver). Any other picture decodes as in the program.
//
// Linked in place of the program's decoder mode (backends/gtk/picture_decoder.cpp).
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "backends/gtk/picture_decoder.h"
#include "backends/gtk/pixbuf_loader.h"
#include "backends/posix/picture_process.h"

extern char** environ;

namespace tolvi::gtk {

namespace {

constexpr const char* kProbeKey = "tolvi-probe\n";
constexpr std::size_t kMaxScriptBytes = 4096;
constexpr Pixel kRefused = 0x00FFFFFF;
constexpr Pixel kAllowed = 0x00FF0000;

// What the script names: a file in the home folder, the home folder, a display socket
// (a path, or an abstract name starting with '@'), a TCP port on 127.0.0.1.
struct Script {
  std::string home_file;
  std::string home_folder;
  std::vector<std::string> sockets;
  int tcp_port = 0;
  bool fail = false;
  int linger_ms = 0;  // waited before the attempts, so the test can look at the process
};

Script parse(const std::string& text) {
  Script script;
  std::istringstream lines(text);
  std::string word;
  while (lines >> word) {
    if (word == "home-file") lines >> script.home_file;
    if (word == "home-folder") lines >> script.home_folder;
    if (word == "socket") script.sockets.emplace_back(), lines >> script.sockets.back();
    if (word == "tcp") lines >> script.tcp_port;
    if (word == "fail") script.fail = true;
    if (word == "linger") lines >> script.linger_ms;
  }
  return script;
}

bool refused(int result) {
  return result < 0;
}

bool connect_refused(int family, const sockaddr* address, socklen_t size) {
  const int fd = socket(family, SOCK_STREAM, 0);
  if (fd < 0) return true;
  const bool connected = connect(fd, address, size) == 0;
  close(fd);
  return !connected;
}

bool unix_connect_refused(const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, name.data(), std::min(name.size(), sizeof address.sun_path - 1));
  if (name.starts_with('@')) address.sun_path[0] = '\0';  // abstract
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  return connect_refused(AF_UNIX, reinterpret_cast<sockaddr*>(&address), size);
}

bool tcp_connect_refused(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return connect_refused(AF_INET, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

bool fork_refused() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  if (child < 0) return true;
  waitpid(child, nullptr, 0);
  return false;
}

// Seizing checks the same right as attaching without stopping the parent.
bool ptrace_refused(pid_t parent) {
  if (ptrace(PTRACE_SEIZE, parent, nullptr, nullptr) != 0) return true;
  ptrace(PTRACE_DETACH, parent, nullptr, nullptr);
  return false;
}

bool memory_read_refused(pid_t parent) {
  char byte = 0;
  iovec local{&byte, 1};
  iovec remote{reinterpret_cast<void*>(&byte), 1};  // the same address in the parent
  return process_vm_readv(parent, &local, 1, &remote, 1, 0) < 0;
}

// Each attempt, in order: true when it was refused.
std::vector<bool> attempt_all(const Script& script) {
  const pid_t parent = getppid();
  std::vector<bool> results = {
      refused(open(script.home_file.c_str(), O_RDONLY)),
      refused(open(script.home_file.c_str(), O_WRONLY | O_APPEND)),
      refused(open((script.home_folder + "/planted").c_str(), O_WRONLY | O_CREAT, 0600)),
      refused(socket(AF_INET, SOCK_STREAM, 0)),
      refused(socket(AF_UNIX, SOCK_STREAM, 0)),
      tcp_connect_refused(script.tcp_port),
      ptrace_refused(parent),
      memory_read_refused(parent),
      refused(kill(parent, 0)),
      fork_refused(),
      refused(static_cast<int>(write(STDOUT_FILENO, "x", 1))),
      refused(static_cast<int>(write(STDERR_FILENO, "x", 1))),
      environ == nullptr || environ[0] == nullptr,
  };
  for (const std::string& name : script.sockets) results.push_back(unix_connect_refused(name));
  const char* shell[] = {"/bin/sh", "-c", "exit 0", nullptr};
  execve(shell[0], const_cast<char**>(shell), environ);
  results.push_back(true);  // still here: the exec was refused
  return results;
}

bool probe_decode(int fd, Surface& out) {
  std::string text(kMaxScriptBytes, '\0');
  const ssize_t got = read(fd, text.data(), text.size());
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  if (!text.starts_with(kProbeKey)) {
    lseek(fd, 0, SEEK_SET);
    return load_picture_fd(fd, out);
  }
  const Script script = parse(text.substr(std::strlen(kProbeKey)));
  if (script.linger_ms > 0) usleep(static_cast<useconds_t>(script.linger_ms) * 1000);
  const std::vector<bool> results = attempt_all(script);
  if (script.fail && std::find(results.begin(), results.end(), false) == results.end()) {
    return false;
  }
  Surface report(static_cast<int>(results.size()), 1, kRefused);
  for (std::size_t i = 0; i < results.size(); ++i) {
    report.row(0)[i] = results[i] ? kRefused : kAllowed;
  }
  out = std::move(report);
  return true;
}

}  // namespace

int run_picture_decoder(int argc, const char* const* argv) {
  DecoderParts parts = picture_decoder_parts();
  parts.decode = probe_decode;
  return decoder_main(argc, argv, parts);
}

}  // namespace tolvi::gtk
