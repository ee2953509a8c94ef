/*
 * Runs Windows programs under Wine for the tests and talks to them over pipes. A global test
 * environment brings up an X server, exports the variables that every child process inherits, then
 * starts the Wine prefix; both last for the whole test program. WineProcess forks "wine" with its
 * standard input and output on pipes, so a test sends a line and waits for the answer with a time
 * limit. PrivateWine puts a second server and prefix in front of the shared ones by overriding
 * DISPLAY and WINEPREFIX while it lives.
 */
#include "wine_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "backends/posix/iconv_text_encoding.h"

namespace tolvi::e2e {

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;
constexpr const char* kPrefixScript = TOLVI_SOURCE_DIR "/scripts/wine-prefix";

void set_wine_environment() {
  setenv("WINEARCH", "win32", 1);  // tolvi.scr is a 32-bit program
  setenv("WINEPREFIX", TOLVI_WINE_PREFIX, 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("LANG", "ja_JP.UTF-8", 1);
  // An empty load order after "=" disables both libraries, so Wine does not offer to install Mono
  // or Gecko.
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
}

// The X server and the Wine prefix of the whole test program.
class WineEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(TOLVI_WIN32_BUILD_DIR "/tolvi.scr"))
        << "tolvi.scr is built in " TOLVI_WIN32_BUILD_DIR " (scripts/test builds it)";
    x_ = std::make_unique<XServer>(kWineScreenWidth, kWineScreenHeight);
    // DISPLAY and the Wine variables must be set before the script runs, as its processes inherit
    // them.
    setenv("DISPLAY", x_->display_name().c_str(), 1);
    set_wine_environment();
    const std::string start = std::string(kPrefixScript) + " start " TOLVI_WINE_PREFIX;
    ASSERT_EQ(std::system(start.c_str()), 0) << start;
  }
  // The prefix stops first, while the X server that its programs draw on is still there.
  void TearDown() override {
    const std::string stop = std::string(kPrefixScript) + " stop " TOLVI_WINE_PREFIX;
    std::system(stop.c_str());
    x_.reset();
  }
  XServer& x() { return *x_; }

 private:
  std::unique_ptr<XServer> x_;
};

// Registered during static initialisation, before the tests run; googletest owns the object, so it
// must not be deleted here.
WineEnvironment* g_environment =
    static_cast<WineEnvironment*>(::testing::AddGlobalTestEnvironment(new WineEnvironment));

}  // namespace

// A /proc file's bytes; what was read so far when its process goes away meanwhile.
std::string proc_text(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  return text;
}

XServer& wine_x() {
  return g_environment->x();
}

// Wine maps Z: to the root directory by default: "/tmp/a.bmp" becomes "Z:\tmp\a.bmp".
std::string windows_path(const std::string& posix_path) {
  std::string path = "Z:" + posix_path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string to_cp932(const std::string& utf8) {
  const std::optional<std::string> bytes = iconv_text_encoding().utf8_to_cp932(utf8);
  // Not fatal: the test is marked failed and goes on with an empty string.
  EXPECT_TRUE(bytes.has_value()) << "not in code page 932: " << utf8;
  return bytes.value_or(std::string());
}

// Live processes (not dead ones waiting to be reaped) whose command line holds `a`
// and `b`.
std::vector<int> processes_with(const std::string& a, const std::string& b) {
  std::vector<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // The arguments are separated by NUL bytes, so `a` and `b` must each lie within one argument.
    // An empty `b` matches every process.
    const std::string command = proc_text(entry.path().string() + "/cmdline");
    if (command.find(a) == std::string::npos || command.find(b) == std::string::npos) continue;
    const std::string stat = proc_text(entry.path().string() + "/stat");
    // The name in parentheses may itself hold a parenthesis, so the last one counts: in "12 (x) y)
    // Z 1" the state is two characters after it.
    const std::size_t after_name = stat.rfind(')');
    if (after_name != std::string::npos && stat.substr(after_name + 2, 1) == "Z") continue;
    found.push_back(std::stoi(name));
  }
  return found;
}

std::vector<int> decoders_of(const WineTolvi& tolvi) {
  return processes_with(windows_path(tolvi.folder()), "--picture-decoder");
}

std::string preview_host_program() {
  return TOLVI_WIN32_BUILD_DIR "/preview-host.exe";
}

WineProcess::~WineProcess() {
  kill();
}

void WineProcess::start(const std::string& program, const std::vector<std::string>& args) {
  kill();
  pending_.clear();
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return;
  std::vector<char*> argv;
  std::string wine = "wine";
  std::string path = program;
  argv.push_back(wine.data());
  argv.push_back(path.data());
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Taken before the fork, as getpid() in the child would give the child's own number.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    die_with_parent(parent, SIGKILL);
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(in[1]);
    close(out[0]);
    execvp("wine", argv.data());
    _exit(127);
  }
  process_.adopt(pid);
  close(in[0]);
  // With this end left open here, read_line would not see the end of the output when the child
  // exits.
  close(out[1]);
  to_child_ = in[1];
  from_child_ = out[0];
}

bool WineProcess::running() {
  return process_.running();
}

// A program that outlasts the limit is killed, so an empty result also means it no longer runs.
std::optional<int> WineProcess::wait_for_exit(double seconds) {
  const std::optional<int> status = process_.wait_for_exit(seconds);
  if (!status) kill();
  return status;
}

// Can be repeated: the descriptors become -1, which send and read_line take as closed.
void WineProcess::kill() {
  process_.end();
  if (to_child_ >= 0) close(to_child_);
  if (from_child_ >= 0) close(from_child_);
  to_child_ = from_child_ = -1;
}

void WineProcess::send(const std::string& line) {
  const std::string text = line + "\n";
  if (to_child_ >= 0 && write(to_child_, text.data(), text.size()) < 0) return;
}

// Bytes after the line end stay in pending_ for the next call: "closed\r\nab" returns "closed" and
// keeps "ab". A line already buffered is returned even when the time is up or the pipe is closed.
std::optional<std::string> WineProcess::read_line(double seconds) {
  const auto deadline = SteadyClock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const auto end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (from_child_ < 0 || left.count() <= 0) return std::nullopt;
    pollfd wait{from_child_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the deadline decides.
    if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    const ssize_t got = read(from_child_, buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

// scr_ takes its path from dir_, so dir_ must be initialised first.
WineTolvi::WineTolvi() : scr_(dir_.file("tolvi.scr")) {
  fs::copy_file(TOLVI_WIN32_BUILD_DIR "/tolvi.scr", scr_, fs::copy_options::overwrite_existing);
}

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
  // A variable that was unset before is removed again, not left as an empty string.
  if (old_)
    setenv(name_, old_->c_str(), 1);
  else
    unsetenv(name_);
}

namespace {

// With no input to read, a command that prompts gets end of file instead of waiting.
bool run_quietly(const std::string& command) {
  return std::system((command + " </dev/null >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// x_ and prefix_ must be initialised before the two variables that take their values. Any failing
// step returns before ready_ is assigned, so tests check ready() first.
PrivateWine::PrivateWine(int width, int height, const std::string& prefix,
                         const std::vector<std::string>& settings,
                         const std::vector<XServer::Monitor>& monitors)
    : x_(width, height),
      prefix_(TOLVI_WINE_PREFIX "-" + prefix),
      display_("DISPLAY", x_.display_name()),
      wine_prefix_("WINEPREFIX", prefix_) {
  if (!monitors.empty()) x_.set_monitors(monitors);
  const std::string start = std::string(kPrefixScript) + " start " + prefix_;
  if (!run_quietly(start)) return;
  for (const std::string& setting : settings)
    if (!run_quietly("wine reg add " + setting + " /f")) return;
  // Settings such as the monitors and the dots per inch are read when the desktop starts.
  if (!run_quietly(std::string(kPrefixScript) + " stop " + prefix_)) return;
  ready_ = run_quietly(start);
}

// The body runs before the members are destroyed, so the stop script still sees this prefix's
// variables and a live X server.
PrivateWine::~PrivateWine() {
  run_quietly(std::string(kPrefixScript) + " stop " + prefix_);
}

}  // namespace tolvi::e2e
