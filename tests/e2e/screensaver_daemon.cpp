/*
 * Runs xscreensaver in a forked child and finds the processes it hosts. The constructor writes the
 * settings and gives the home to the daemon's user before it forks, so both are in place when the
 * daemon starts. It does not wait for the daemon, so wait_ready comes before any other command.
 * Each command is a separate process whose exit status is the answer, while processes_of works
 * from /proc alone.
 */
#include "screensaver_daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tolvi::e2e {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUser = "nobody";
constexpr const char* kGroup = "nogroup";
constexpr const char* kLogName = "daemon.log";

std::string settings_text(const std::string& program_line) {
  // The `\\n\n` at the end writes a backslash and an `n`, then a real newline: the settings format
  // ends a programs entry with the escaped form.
  return "mode: one\n"
         "selected: 0\n"
         "timeout: 2:00:00\n"
         "cycle: 0:00:00\n"
         "lock: False\n"
         "fade: False\n"
         "unfade: False\n"
         "splash: False\n"
         "dpmsEnabled: False\n"
         "verbose: True\n"
         "programs: \"Tolvi\" " +
         program_line + " \\n\n";
}

// Gives 127 when the command cannot be executed and -1 when the fork or wait fails or a signal
// ended it, so 0 means that it ran and succeeded.
int run_and_wait(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The value of `name` in a process's environment; empty when it has none.
std::string environment_value(pid_t pid, const std::string& name) {
  const std::string block = read_file("/proc/" + std::to_string(pid) + "/environ");
  // The `=` keeps a longer name with the same beginning from matching. In "A=1\0B=2\0" a search
  // for B looks at 0, then at 4, and returns "2".
  const std::string prefix = name + "=";
  std::size_t at = 0;
  while (at < block.size()) {
    const std::size_t end = block.find('\0', at);
    const std::string entry = block.substr(at, end - at);
    if (entry.starts_with(prefix)) return entry.substr(prefix.size());
    // With no terminator left, end + 1 would wrap to 0 and the search would start over for ever.
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return {};
}

bool is_live(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself hold a `)`, so the last one counts: in
  // "12 (a) b) S" it is at 8 and the state letter at 10.
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' &&
         stat[close + 2] != 'X';
}

}  // namespace

ScreenSaverDaemon::ScreenSaverDaemon(XServer& x, const std::string& program_line) : x_(x) {
  home_.write(".xscreensaver", settings_text(program_line));
  home_.share();
  const std::string home = home_.path();
  if (std::system(("chown -R " + std::string(kUser) + ":" + kGroup + " " + home).c_str()) != 0)
    throw std::runtime_error("cannot hand the daemon's home to " + std::string(kUser));
  const std::string log_path = home_.file(kLogName);
  const std::string display = x.display_name();
  // Taken before the fork, since getppid() in the child names another process once the test has
  // died.
  const pid_t parent = getpid();
  pid_ = fork();
  // A failed fork returns here too; pid_ is then -1 and the destructor does nothing.
  if (pid_ != 0) return;
  die_with_parent(parent, SIGTERM);
  const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, STDIN_FILENO);
  dup2(log, STDOUT_FILENO);
  dup2(log, STDERR_FILENO);
  if (chdir(home.c_str()) != 0) _exit(127);
  setenv("HOME", home.c_str(), 1);
  setenv("DISPLAY", display.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  // processes_of reads this variable as the window the daemon gave, so a value from the test's own
  // environment must not leak in.
  unsetenv("XSCREENSAVER_WINDOW");
  setenv("GDK_BACKEND", "x11", 1);
  // setpriv replaces itself with the daemon, so pid_ stays the daemon's own id for the signals in
  // the destructor.
  execlp("setpriv", "setpriv", "--reuid", kUser, "--regid", kGroup, "--clear-groups",
         "xscreensaver", "--no-splash", static_cast<char*>(nullptr));
  _exit(127);
}

ScreenSaverDaemon::~ScreenSaverDaemon() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid_, SIGKILL);
  // SIGKILL cannot be caught, so this wait without a limit ends, and it leaves no zombie.
  waitpid(pid_, nullptr, 0);
}

bool ScreenSaverDaemon::wait_ready(double seconds) {
  return x_.wait_until([&] { return command("-version") == 0; }, seconds);
}

int ScreenSaverDaemon::command(const std::string& argument) {
  return run_and_wait({"xscreensaver-command", "-display", x_.display_name(), argument});
}

std::string ScreenSaverDaemon::log() const {
  return read_file(home_.file(kLogName));
}

std::vector<HostedProcess> processes_of(const std::string& binary) {
  std::vector<HostedProcess> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    std::error_code link_error;
    // A process that has gone or whose link cannot be read gives an empty path, which does not
    // match.
    if (fs::read_symlink(entry.path() / "exe", link_error).string() != binary) continue;
    if (!is_live(pid)) continue;
    const std::string window = environment_value(pid, "XSCREENSAVER_WINDOW");
    // Base 0 takes the id in decimal or with a 0x prefix.
    found.push_back({pid, window.empty() ? 0 : std::stoul(window, nullptr, 0)});
  }
  return found;
}

}  // namespace tolvi::e2e
