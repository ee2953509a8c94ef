/*
 * Runs a headless sway compositor as an unprivileged user, drives it with command-line tools and
 * starts programs inside it. The constructor's order matters: folder and configuration, sway, its
 * sockets, the X display name, then keyboard and pointer, and started_ is decided last, by the
 * seat. Queries and commands pass through run_tool, which needs the socket names found at the
 * start, and its output goes to parse_json or parse_ppm. SessionProgram launches a script through
 * the desktop and from then on knows its program only by the files this script writes.
 */
#include "sway_desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "json_value.h"
#include "virtual_pointer.h"

namespace tolvi::e2e {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUser = "nobody";
constexpr const char* kGroup = "nogroup";
// The name of the headless backend's first output. config_text sizes it and capture reads it, so
// both must use the same name.
constexpr const char* kOutput = "HEADLESS-1";
constexpr double kStartSeconds = 10.0;
constexpr int kPollMs = 5;
// The keyboard kept on the seat waits this long before its one key; it is
// ended long before.
constexpr const char* kKeyboardWaitMs = "600000";
constexpr int kSeatPointer = 1, kSeatKeyboard = 2;  // wl_seat capability bits

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void hand_to_user(const std::string& path) {
  const std::string command = "chown -R " + std::string(kUser) + ":" + kGroup + " '" + path + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot hand " + path + " over");
}

// A quote in the text closes the quoting, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'. Everything else is literal to the shell between single quotes.
std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void write_file(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  chmod(path.c_str(), mode);
}

std::string config_text(int width, int height) {
  // `force` starts XWayland at once instead of at the first X client. With focus_follows_mouse
  // off, moving the pointer over a window does not give it the focus.
  return "xwayland force\n"
         "output " +
         std::string(kOutput) + " resolution " + std::to_string(width) + "x" +
         std::to_string(height) +
         " position 0 0\n"
         "focus_follows_mouse no\n";
}

// The first entry of `folder` whose name starts with `prefix` and ends with
// `suffix`, without the ones ending in `.lock`.
std::string find_entry(const std::string& folder, const std::string& prefix,
                       const std::string& suffix) {
  // With an error code a folder that cannot be read yields no entries instead of an exception, so
  // a caller that polls simply tries again.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    // The wayland search has an empty suffix, which "wayland-1.lock" would match as well as the
    // socket "wayland-1"; hence the separate test for lock files.
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(suffix) && !name.ends_with(".lock")) return name;
  }
  return {};
}

void walk_tree(const JsonValue& node, const std::string& title, std::vector<SwayWindow>& out) {
  // Workspaces and split containers have names too but no process id, so the number test leaves
  // only real windows.
  if (node["name"].text == title && node["pid"].kind == JsonValue::Kind::kNumber) {
    const JsonValue& rect = node["rect"];
    const JsonValue& inner = node["window_rect"];
    // window_rect is relative to rect, which includes the borders: with rect x 100 and window_rect
    // x 2 the content starts at 102. The size is that of the content alone.
    out.push_back({node["shell"].text, rect["x"].as_int() + inner["x"].as_int(),
                   rect["y"].as_int() + inner["y"].as_int(), inner["width"].as_int(),
                   inner["height"].as_int(), static_cast<pid_t>(node["pid"].as_int())});
  }
  // Sway keeps floating windows in a list of their own, so both lists are walked. A parent comes
  // before its children in the result, and tiled children before floating ones.
  for (const char* list : {"nodes", "floating_nodes"}) {
    for (const JsonValue& child : node[list].items) walk_tree(child, title, out);
  }
}

// A binary PPM (P6, maxval 255) as 0xRRGGBB pixels; empty when it is not one.
Capture parse_ppm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  Capture capture;
  if (magic != "P6" || maxval != 255 || width <= 0 || height <= 0) return capture;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more would swallow
  // pixel bytes that happen to be 10 or 32.
  in.get();
  // For "P6\n2 1\n255\n" the pixels start at 11, and two of them need 17 bytes in all.
  const std::size_t start = static_cast<std::size_t>(in.tellg());
  const std::size_t count = static_cast<std::size_t>(width) * height;
  if (bytes.size() < start + count * 3) return capture;
  capture.width = width;
  capture.height = height;
  capture.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Read as unsigned, since a plain char above 127 could become negative and spill into the
    // other channels.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + start + i * 3);
    capture.pixels[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  return capture;
}

}  // namespace

// ---------------------------------------------------------------- SwayDesktop

SwayDesktop::SwayDesktop(int width, int height) : width_(width), height_(height) {
  runtime_dir_ = dir_.file("run");
  fs::create_directory(runtime_dir_);
  // XDG_RUNTIME_DIR must be open to its owner only, by the XDG base directory rules.
  chmod(runtime_dir_.c_str(), 0700);
  const std::string wrapper = dir_.file("xwayland");
  // XWayland here takes local clients only when told to accept every client.
  write_file(wrapper, "#!/bin/sh\nexec Xwayland \"$@\" -ac\n", 0755);
  const std::string config = dir_.file("config");
  write_file(config, config_text(width, height), 0644);
  // This covers the files that exist now. Scripts written later stay the test's own, but their
  // mode lets sway's user run them, and that user owns the folder their output goes to.
  hand_to_user(dir_.path());
  chmod(dir_.path().c_str(), 0755);

  const std::string log_path = dir_.file("sway.log");
  // Taken before the forks, so that both children name the test process even if it dies before
  // they ask.
  const pid_t parent = getpid();
  const pid_t pid = sway_.fork_leader();
  if (pid == 0) {
    die_with_parent(parent, SIGTERM);
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, STDIN_FILENO);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    // Clears what the test inherited from a surrounding desktop, so that programs of this session
    // are not led to a display, compositor or bus outside it.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW", "GDK_BACKEND",
                             "SWAYSOCK", "XDG_CONFIG_HOME", "DBUS_SESSION_BUS_ADDRESS"})
      unsetenv(name);
    setenv("HOME", dir_.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
    // Together these let sway run without a screen, an input device or a GPU; pixman draws in
    // software. WLR_XWAYLAND puts the wrapper script in the place of the XWayland binary.
    setenv("WLR_BACKENDS", "headless", 1);
    setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
    setenv("WLR_RENDERER", "pixman", 1);
    setenv("WLR_XWAYLAND", wrapper.c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    execlp("setpriv", "setpriv", "--reuid", kUser, "--regid", kGroup, "--clear-groups", "sway",
           "-c", config.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The steps below need ipc_socket_ and wayland_display_, which wait_for_sockets fills in.
  if (pid < 0 || !wait_for_sockets()) return;
  // Sway picks the X display itself, so its name is asked for from inside the session.
  x_display_ = probe_environment("DISPLAY");

  // While this wtype sleeps, its virtual keyboard stays on the seat. Without it the seat would
  // have a keyboard only during each call of key().
  const pid_t keyboard = sway_.fork_member();
  if (keyboard == 0) {
    die_with_parent(parent, SIGTERM);
    setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
    setenv("WAYLAND_DISPLAY", wayland_display_.c_str(), 1);
    execlp("wtype", "wtype", "-s", kKeyboardWaitMs, "-k", "Shift_L", static_cast<char*>(nullptr));
    _exit(127);
  }
  keyboard_.adopt(keyboard);
  pointer_ = std::make_unique<VirtualPointer>(runtime_dir_, wayland_display_, width_, height_);
  const auto seat_ready = [&] {
    const std::optional<JsonValue> seats =
        parse_json(run_tool({"swaymsg", "-s", ipc_socket_, "-r", "-t", "get_seats"}));
    if (!seats || seats->items.empty()) return false;
    const int caps = seats->items[0]["capabilities"].as_int();
    // Both bits must be set and others do not matter: 3 and 7 pass, 1 (a pointer alone) does not.
    return (caps & (kSeatPointer | kSeatKeyboard)) == (kSeatPointer | kSeatKeyboard);
  };
  // The seat is polled only when the pointer and the X display are there, so a failure of either
  // does not cost the full wait.
  started_ = pointer_->ok() && !x_display_.empty() && wait_until(seat_ready, kStartSeconds);
}

SwayDesktop::~SwayDesktop() {
  // The clients leave the seat before the compositor they are connected to is ended.
  pointer_.reset();
  keyboard_.end();
  sway_.end();
}

std::string SwayDesktop::log() const {
  return read_text(dir_.file("sway.log")) + read_text(dir_.file("tools.log"));
}

bool SwayDesktop::wait_for_sockets() {
  const bool found = wait_until(
      [&] {
        // True here only stops the wait early when sway has died; the leader_running() test after
        // the wait turns that into a failure.
        if (!sway_.leader_running()) return true;
        const std::string ipc = find_entry(runtime_dir_, "sway-ipc.", ".sock");
        wayland_display_ = find_entry(runtime_dir_, "wayland-", "");
        if (ipc.empty() || wayland_display_.empty()) return false;
        ipc_socket_ = runtime_dir_ + "/" + ipc;
        return true;
      },
      kStartSeconds);
  // A socket can exist before sway answers on it. `nop` changes nothing, so its success shows that
  // commands are being handled.
  return found && sway_.leader_running() &&
         wait_until([&] { return command("nop"); }, kStartSeconds);
}

// Has a script in the session write the variable to a file. `name` goes into the script and the
// file names as it is, so it must be a plain variable name. An unset variable and a failure both
// give an empty string.
std::string SwayDesktop::probe_environment(const std::string& name) {
  const std::string out = dir_.file("probe-" + name);
  const std::string script = dir_.file("probe-" + name + ".sh");
  write_file(script,
             "#!/bin/sh\nprintf '%s' \"$" + name + "\" > " + out + ".part\nmv " + out + ".part " +
                 out + "\n",
             0755);
  // Success means only that sway took the command; the renamed file shows that the script has
  // finished writing.
  if (!exec_script(script)) return {};
  if (!wait_until([&] { return fs::exists(out); }, kStartSeconds)) return {};
  return read_text(out);
}

std::string SwayDesktop::run_tool(const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    dup2(pipe_fds[1], STDOUT_FILENO);
    const int null_fd = open("/dev/null", O_RDWR);
    // Opened for appending, since each tool run adds to the same log, which log() returns after
    // sway's own.
    const int errors = open(dir_.file("tools.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(null_fd, STDIN_FILENO);
    dup2(errors, STDERR_FILENO);
    setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
    setenv("WAYLAND_DISPLAY", wayland_display_.c_str(), 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // The parent's copy of the write end must go first, or the read below would never see the end of
  // the output. After a failed fork this also makes the read end at once, with nothing.
  close(pipe_fds[1]);
  std::string out;
  char buffer[65536];
  ssize_t n = 0;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  close(pipe_fds[0]);
  // Waiting comes after reading: a tool with more output than the pipe holds, such as a
  // screenshot, would block while writing and never exit.
  if (pid > 0) waitpid(pid, nullptr, 0);
  return out;
}

bool SwayDesktop::command(const std::string& sway_command) {
  const std::optional<JsonValue> reply =
      parse_json(run_tool({"swaymsg", "-s", ipc_socket_, "-r", sway_command}));
  if (!reply || reply->items.empty()) return false;
  // Sway answers with one result for each command in the string, so "a; b" gives two and both must
  // succeed.
  for (const JsonValue& result : reply->items) {
    if (!result["success"].boolean) return false;
  }
  return true;
}

bool SwayDesktop::exec_script(const std::string& path) {
  // The path goes unquoted into a shell command, so it must hold no spaces or special characters.
  return command("exec sh " + path);
}

std::vector<SwayWindow> SwayDesktop::find_windows(const std::string& title) {
  std::vector<SwayWindow> found;
  const std::optional<JsonValue> tree =
      parse_json(run_tool({"swaymsg", "-s", ipc_socket_, "-r", "-t", "get_tree"}));
  // A reply that cannot be parsed gives an empty list, the same as no window with this title.
  if (tree) walk_tree(*tree, title, found);
  return found;
}

std::optional<SwayWindow> SwayDesktop::find_window(const std::string& title) {
  std::vector<SwayWindow> found = find_windows(title);
  if (found.empty()) return std::nullopt;
  return found.front();
}

Capture SwayDesktop::capture() {
  // The final "-" sends the picture to standard output, where run_tool collects it.
  return parse_ppm(run_tool({"grim", "-t", "ppm", "-o", kOutput, "-"}));
}

bool SwayDesktop::key(const std::string& name) {
  run_tool({"wtype", "-k", name});
  return true;
}

void SwayDesktop::move_pointer(int x, int y) {
  // Needs a desktop whose sockets were found, as pointer_ is created only after that; click needs
  // the same.
  pointer_->move(x, y);
}

void SwayDesktop::click(int x, int y) {
  pointer_->click(x, y);
}

bool SwayDesktop::wait_until(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (done()) return true;
    // Tested once more at the deadline, so a condition met during the last sleep still counts.
    // Even with 0 seconds `done` is called.
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

// ---------------------------------------------------------------- SessionProgram

SessionProgram::SessionProgram(
    SwayDesktop& session, Program& program, const std::vector<std::string>& args,
    bool unset_display, const std::vector<std::pair<std::string, std::string>>& environment) {
  // The script runs the program in the background, records its id, then waits for it and records
  // how it ended.
  std::string script = "#!/bin/sh\n";
  if (unset_display) script += "unset DISPLAY\n";
  script += "export NO_AT_BRIDGE=1\n";
  for (const auto& [name, value] : environment)
    script += "export " + name + "=" + shell_quoted(value) + "\n";
  script += shell_quoted(program.binary());
  for (const auto& a : args) script += " " + shell_quoted(a);
  script += " </dev/null >/dev/null 2>" + shell_quoted(dir_.file("stderr.txt")) + " &\n";
  // Renaming puts the file in place in one step, so a reader never gets half a number.
  script += "echo $! > " + dir_.file("pid.part") + "\nmv " + dir_.file("pid.part") + " " +
            dir_.file("pid") + "\n";
  script += "wait $!\necho $? > " + dir_.file("status.part") + "\nmv " + dir_.file("status.part") +
            " " + dir_.file("status") + "\n";
  const std::string path = dir_.file("run.sh");
  write_file(path, script, 0755);
  // The program runs as the session's user, who needs to create files here and to use the
  // program's folder.
  hand_to_user(dir_.path());
  hand_to_user(program.folder());
  // The `&&` skips the wait for the pid file when sway refuses the script.
  started_ = session.exec_script(path) &&
             session.wait_until([&] { return fs::exists(dir_.file("pid")); }, kStartSeconds);
}

SessionProgram::~SessionProgram() {
  kill();
}

pid_t SessionProgram::pid() const {
  const std::string text = read_text(dir_.file("pid"));
  return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

std::optional<int> SessionProgram::status() const {
  const std::string text = read_text(dir_.file("status"));
  if (text.empty()) return std::nullopt;
  return std::stoi(text);
}

bool SessionProgram::running() const {
  return pid() > 0 && !status().has_value();
}

std::optional<int> SessionProgram::wait_for_exit(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (const std::optional<int> s = status()) return s;
    // Without a start no status is expected, so this returns instead of using up the whole time.
    if (!started_) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  if (const std::optional<int> s = status()) return s;
  kill();
  return std::nullopt;
}

void SessionProgram::kill() {
  if (!running()) return;
  ::kill(pid(), SIGKILL);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // The shell writes the status shortly after the kill. Until then running() is still true, so
  // this waits for it, for two seconds at the longest.
  while (!status() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
}

std::string SessionProgram::stderr_text() const {
  return read_text(dir_.file("stderr.txt"));
}

}  // namespace tolvi::e2e
