/*
 * Runs real Wayland compositors (sway, weston, mutter, GNOME Shell, cage) for tests and drives
 * them through command-line tools. A session's constructor prepares its folders, hands them to an
 * unprivileged user, forks the compositor as leader of a process group and polls until it answers;
 * ready_ holds the result. Tools and clients are then forked into that same group with an
 * environment built from scratch, so ending the group ends them together with the compositor.
 * Their answers come back mostly through files in the session's folders, read once the tool has
 * exited with status 0. SwaySession stands alone, while the other sessions derive from
 * DesktopSession and borrow SwaySession's wait_until.
 */
#include "sway_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "json_value.h"

namespace tolvi::e2e {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUser = "nobody";
constexpr const char* kGroup = "nogroup";
constexpr const char* kLogName = "sway.log";
constexpr double kStartSeconds = 10.0;
constexpr int kPollMs = 5;
// GNOME Shell starts slowly on a loaded machine (half a minute on two busy
// cores, its startup animation alone several seconds).
constexpr double kShellStartSeconds = 60.0;
constexpr const char* kShellStartedLine = "GNOME Shell started at";
// Its start, when it is going on, writes to its log every few seconds even there.
constexpr double kShellStallSeconds = 20.0;
// Coarser than kPollMs because a look at the shell rereads its whole log and, once the started
// line is there, also runs gdbus.
constexpr int kShellPollMs = 100;
constexpr int kStallLogLines = 8;
// The keyboard kept on the seat waits this long before its one key; it is
// ended long before.
constexpr const char* kKeyboardWaitMs = "600000";
constexpr int kSeatPointer = 1, kSeatKeyboard = 2;  // wl_seat capability bits

// Empties a folder, keeping the folder itself.
void clear_folder(const std::string& path) {
  // With an error code a folder that cannot be opened gives an empty walk, not an exception.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(path, error)) fs::remove_all(entry.path(), error);
}

// The processes of a process group, one a line: pid, name, state, CPU seconds so far
// and what the kernel says each waits in.
std::string group_processes(pid_t group) {
  std::string lines;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    // /proc also holds entries such as "meminfo"; the processes are the names made of digits
    // alone.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_file("/proc/" + pid + "/stat");
    // The name may itself hold spaces and parentheses, as in "12 (a) b) S 1 12", so it runs from
    // the first "(" to the last ")". A process that ended since the folder was listed leaves no
    // such text and is skipped.
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    // After the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt
    // cmajflt utime stime ...
    std::istringstream fields(stat.substr(close + 1));
    std::string state, skip;
    long pgrp = 0, utime = 0, stime = 0;
    fields >> state >> skip >> pgrp;
    // These eight are session to cmajflt, which puts the next two reads on utime and stime.
    for (int i = 0; i < 8; ++i) fields >> skip;
    fields >> utime >> stime;
    if (pgrp != group) continue;
    // Both times are in clock ticks: at 100 ticks a second, 150 of user time and 50 of system time
    // print as 2.00 s.
    const double cpu =
        static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    char line[256];
    std::snprintf(line, sizeof line, "  %s %s %s %.2f s CPU, waiting in %s\n", pid.c_str(),
                  stat.substr(open, close - open + 1).c_str(), state.c_str(), cpu,
                  read_file("/proc/" + pid + "/wchan").c_str());
    lines += line;
  }
  return lines;
}

void hand_to_user(const std::string& path) {
  // Recursive, so what is already in the folder changes hands too, but a file written later does
  // not. That is why callers fill a folder first, and why write_scaling_settings hands the home
  // over again after adding to it.
  std::system(("chown -R " + std::string(kUser) + ":" + kGroup + " " + path).c_str());
}

// GNOME's fractional scaling turned on in the settings of the session's home,
// read from a file of its own (GSETTINGS_BACKEND=keyfile), not a dconf service.
void write_scaling_settings(const TempDir& home) {
  // The place the keyfile backend looks in when XDG_CONFIG_HOME is unset, as it is in the
  // sessions' environments. Each session must also set GSETTINGS_BACKEND=keyfile, or the file is
  // ignored.
  const std::string folder = home.file(".config/glib-2.0/settings");
  std::error_code error;
  fs::create_directories(folder, error);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // it is handed over.
  std::ofstream(folder + "/keyfile")
      << "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n";
  hand_to_user(home.path());
}

// Builds sway's configuration with the outputs in one row from left to right. make_pointer and
// add_output work out their positions on the same layout, so a change here has to be made there
// too.
std::string config_text(const SwaySession::Options& options) {
  std::string text = "default_border none\nfocus_follows_mouse no\n";
  // Without XWayland the session takes no X display number: sway would hold
  // one from its start even for an XWayland it starts only when asked, and
  // there are 33 of them for every X server of the machine.
  text += options.xwayland ? "xwayland force\n" : "xwayland disable\n";
  int x = 0;
  for (std::size_t i = 0; i < options.outputs.size(); ++i) {
    const SwaySession::OutputSize& size = options.outputs[i];
    text += "output HEADLESS-" + std::to_string(i + 1) + " resolution " +
            std::to_string(size.width) + "x" + std::to_string(size.height) + " position " +
            std::to_string(x) + " 0\n";
    // Outputs 1280 and 800 wide are placed at x = 0 and x = 1280. A third would start at 2080.
    x += size.width;
  }
  // No status command: swaybar 1.7 spins for ever, never drawing, when the
  // command's output has ended before it first reads it (a command that only
  // prints a line and exits, on a loaded machine).
  if (options.bar) text += "bar {\n  position top\n}\n";
  return text;
}

// Collects matches depth first, a node before its children and tiled children before floating
// ones; find_window returns the first in this order. The pid must be a number, which leaves out
// workspaces and plain containers that happen to have the same name.
void walk_tree(const JsonValue& node, const std::string& title, std::vector<SwayWindow>& out) {
  if (node["name"].text == title && node["pid"].kind == JsonValue::Kind::kNumber) {
    const JsonValue& rect = node["rect"];
    // window_rect is relative to rect, so the two are added: a rect at (100, 50) with a
    // window_rect at (2, 3) gives a client area at (102, 53) in the layout.
    const JsonValue& inner = node["window_rect"];
    out.push_back({node["shell"].text, rect["x"].as_int() + inner["x"].as_int(),
                   rect["y"].as_int() + inner["y"].as_int(), inner["width"].as_int(),
                   inner["height"].as_int(), static_cast<pid_t>(node["pid"].as_int())});
  }
  for (const char* list : {"nodes", "floating_nodes"}) {
    for (const JsonValue& child : node[list].items) walk_tree(child, title, out);
  }
}

// Runs argv as the session's user with exactly `environment`; in a forked child.
// Standard error goes to `err_fd` when one is given. `outside` (a command and its
// arguments, run as root) starts the rest.
[[noreturn]] void exec_as_user(const std::vector<std::string>& args,
                               const std::vector<std::string>& environment, int out_fd,
                               int err_fd = -1, int in_fd = -1,
                               const std::vector<std::string>& outside = {}) {
  // Opened for reading and writing so that one descriptor can stand in for whichever of the three
  // streams the caller left at -1.
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(in_fd >= 0 ? in_fd : null_fd, STDIN_FILENO);
  dup2(out_fd >= 0 ? out_fd : null_fd, STDOUT_FILENO);
  dup2(err_fd >= 0 ? err_fd : null_fd, STDERR_FILENO);
  // The words are chained so that each program starts the next: `outside` still as root, then
  // setpriv to drop the user and groups, then env to replace the environment, then the program.
  // Putting `outside` after setpriv would take away the rights it needs.
  std::vector<std::string> all = outside;
  for (const char* word :
       {"setpriv", "--reuid", kUser, "--regid", kGroup, "--clear-groups", "env", "-i"})
    all.push_back(word);
  // env takes the leading NAME=value words as the environment and the first word without "=" as
  // the command. The environment therefore has to come before the arguments, and args[0] must not
  // contain "=".
  all.insert(all.end(), environment.begin(), environment.end());
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `all`, which must not change from here to the exec.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers copied from
  // the test process, which would otherwise run or be written twice. Callers see 127 as an
  // ordinary failure status.
  _exit(127);
}

// The exit status of `pid`, killing it after `seconds`; -1 when killed or lost.
int wait_or_kill(pid_t pid, double seconds) {
  // waitpid has no time limit of its own, so the process is polled up to a deadline on a clock
  // that changes of the system time do not move.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    // WNOHANG returns 0 while the process still runs. A process ended by a signal has no exit
    // status and is reported as -1, like one that timed out.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  ::kill(pid, SIGKILL);
  // Reaps the killed process so that it does not stay behind as a zombie.
  waitpid(pid, nullptr, 0);
  return -1;
}

// A binary PPM (P6, 255) as 0xRRGGBB pixels.
std::optional<Capture> read_ppm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  in >> magic >> width >> height >> depth;
  // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace freely
  // here would swallow a first pixel whose red is 0x20 or 0x0A and shift the whole picture.
  in.get();
  // Empty or garbled input leaves the numbers at 0 or the magic wrong, so it ends here before
  // anything is allocated.
  if (magic != "P6" || width <= 0 || height <= 0 || depth != 255) return std::nullopt;
  Capture capture;
  capture.width = width;
  capture.height = height;
  capture.pixels.resize(static_cast<std::size_t>(width) * height);
  for (uint32_t& p : capture.pixels) {
    unsigned char rgb[3];
    // A file cut short gives no picture at all, not one whose remaining pixels are black.
    if (!in.read(reinterpret_cast<char*>(rgb), 3)) return std::nullopt;
    // The bytes 0x12, 0x34, 0x56 become 0x123456.
    p = (static_cast<uint32_t>(rgb[0]) << 16) | (static_cast<uint32_t>(rgb[1]) << 8) | rgb[2];
  }
  return capture;
}

}  // namespace

const char* SwaySession::user() {
  return kUser;
}

void SwaySession::hand_over(const std::string& path) {
  hand_to_user(path);
}

SwaySession::SwaySession(const Options& options) : outputs_(options.outputs) {
  // The order matters: the files are written while the test still owns the folder, then the
  // folders change hands, and only then is sway forked, which reads them as the session's user.
  home_.write("config", config_text(options));
  // XWayland takes local clients only when told to here.
  const std::string wrapper =
      home_.write("xwayland", "#!/bin/sh\nexec /usr/bin/Xwayland -ac \"$@\"\n");
  fs::permissions(wrapper, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                               fs::perms::group_exec | fs::perms::others_exec);
  home_.share();
  hand_to_user(home_.path());
  hand_to_user(runtime_.path());
  // A runtime folder must be closed to other users. The test, which runs as root, can still look
  // into it for the sockets.
  fs::permissions(runtime_.path(), fs::perms::owner_all);
  hand_to_user(shared_.path());
  // The whole environment sway gets, since env -i drops the test's own. It asks for headless
  // outputs drawn in software and a start without input devices, so neither a graphics card nor a
  // seat is needed.
  const std::vector<std::string> environment = {
      "PATH=/usr/local/bin:/usr/bin:/bin",
      "HOME=" + home_.path(),
      "XDG_RUNTIME_DIR=" + runtime_.path(),
      "WLR_BACKENDS=headless",
      "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs_.size()),
      "WLR_LIBINPUT_NO_DEVICES=1",
      "WLR_RENDERER=pixman",
      "WLR_XWAYLAND=" + wrapper,
      "NO_AT_BRIDGE=1"};
  // Opened here and inherited by the child, so that the log also catches what setpriv or env say
  // when sway cannot be started.
  const int log = open(home_.file(kLogName).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  // Taken before the fork: a child that asked for its parent later could be given another process
  // if the test had already died.
  const pid_t parent = getpid();
  const pid_t pid = group_.fork_leader();
  if (pid == 0) {
    // Holds only until setpriv changes the user, which clears the parent-death signal; from then
    // on the group's keeper does this work.
    die_with_parent(parent, SIGTERM);
    exec_as_user({"sway", "-c", home_.file("config")}, environment, log, log);
  }
  close(log);
  // Each step needs the one before it: the sockets for swaymsg, swaymsg for the display probe and
  // for reading the seat. The first failure leaves ready_ false and skips the rest.
  ready_ = pid > 0 && wait_for_sockets();
  if (ready_ && options.xwayland) ready_ = !(x_display_ = probe_display()).empty();
  if (ready_ && options.input) ready_ = start_input();
}

// Sway picks the X display number itself, so a script run inside the session writes down the
// DISPLAY it sees. An empty answer makes the constructor treat the session as not ready.
std::string SwaySession::probe_display() {
  const std::string out = shared_.file("display");
  // The script writes to a ".part" file and renames it. A rename is atomic, so once the final name
  // exists its content is complete, and the wait below cannot read half a display name.
  const std::string script =
      shared_.write("display.sh", "#!/bin/sh\nprintf '%s' \"$DISPLAY\" > " + out + ".part\nmv " +
                                      out + ".part " + out + "\n");
  // Success here means only that sway accepted the command; the script may not have run yet, hence
  // the wait for its file.
  if (!exec("sh " + script)) return {};
  if (!wait_until([&] { return fs::exists(out); }, kStartSeconds)) return {};
  return read_file(out);
}

bool SwaySession::start_input() {
  if (start({"wtype", "-s", kKeyboardWaitMs, "-k", "Shift_L"}) < 0) return false;
  pointer_ = make_pointer();
  if (!pointer_->ok()) return false;
  // The tools connect in their own time, so the session counts as ready only when sway reports
  // both devices on its first seat.
  return wait_until(
      [&] {
        const auto seats = swaymsg({"-r", "-t", "get_seats"});
        const std::optional<JsonValue> parsed = seats ? parse_json(*seats) : std::nullopt;
        if (!parsed || parsed->items.empty()) return false;
        const int caps = parsed->items[0]["capabilities"].as_int();
        // Both bits have to be set: capabilities of 1 (a pointer alone) give 1 & 3 = 1 and the
        // wait goes on, while 7 gives 7 & 3 = 3 and passes.
        return (caps & (kSeatPointer | kSeatKeyboard)) == (kSeatPointer | kSeatKeyboard);
      },
      kStartSeconds);
}

// The pointer's range is the box around the row of outputs: 1280 x 720 beside 800 x 1000 gives
// 2080 x 1000. It covers the outputs known at the time of the call.
std::unique_ptr<VirtualPointer> SwaySession::make_pointer() const {
  int width = 0, height = 0;
  for (const OutputSize& o : outputs_) {
    width += o.width;
    height = std::max(height, o.height);
  }
  return std::make_unique<VirtualPointer>(runtime_.path(), "wayland-1", width, height);
}

void SwaySession::click(int x, int y) {
  // A session made without the input option gets its pointer at the first click.
  if (!pointer_) pointer_ = make_pointer();
  pointer_->click(x, y);
}

std::vector<SwayWindow> SwaySession::find_windows(const std::string& title) {
  std::vector<SwayWindow> found;
  // The tree is asked for afresh on each call. A failed call or unreadable answer gives an empty
  // list, so a caller that polls simply tries again.
  const auto tree = swaymsg({"-r", "-t", "get_tree"});
  const std::optional<JsonValue> parsed = tree ? parse_json(*tree) : std::nullopt;
  if (parsed) walk_tree(*parsed, title, found);
  return found;
}

std::optional<SwayWindow> SwaySession::find_window(const std::string& title) {
  std::vector<SwayWindow> found = find_windows(title);
  if (found.empty()) return std::nullopt;
  return found.front();
}

SwaySession::~SwaySession() {
  // The pointer is a client of sway, so it goes while sway still runs. The group ends next, before
  // the session's folders, which are members, are removed.
  pointer_.reset();
  group_.end();
}

// Ready takes three things: the Wayland socket, the IPC socket, and an answer that names at least
// as many outputs as were asked for.
bool SwaySession::wait_for_sockets() {
  return wait_until(
      [&] {
        std::error_code error;
        bool wayland = false;
        for (const auto& entry : fs::directory_iterator(runtime_.path(), error)) {
          const std::string name = entry.path().filename().string();
          if (name == "wayland-1") wayland = true;
          // The rest of the name holds numbers known only once sway runs, so the socket is found
          // by its two ends. swaysock_ has to be set before the swaymsg call below, which passes
          // it on in the client environment.
          if (name.starts_with("sway-ipc.") && name.ends_with(".sock"))
            swaysock_ = entry.path().string();
        }
        if (!wayland || swaysock_.empty()) return false;
        const auto outputs = swaymsg({"-t", "get_outputs"});
        if (!outputs) return false;
        std::size_t found = 0;
        // Counts the name's occurrences in the answer: with two outputs configured, an answer that
        // lists only HEADLESS-1 is not enough yet.
        for (std::size_t at = outputs->find("HEADLESS-"); at != std::string::npos;
             at = outputs->find("HEADLESS-", at + 1))
          ++found;
        return found >= outputs_.size();
      },
      kStartSeconds);
}

std::string SwaySession::log() const {
  return read_file(home_.file(kLogName));
}

std::vector<std::string> SwaySession::client_environment() const {
  std::vector<std::string> environment = {
      "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home_.path(),
      "XDG_RUNTIME_DIR=" + runtime_.path(), "WAYLAND_DISPLAY=wayland-1", "SWAYSOCK=" + swaysock_};
  // Left out until probe_display has found it, and for good without XWayland, so that X clients
  // fail at once and do not try an empty name.
  if (!x_display_.empty()) environment.push_back("DISPLAY=" + x_display_);
  return environment;
}

std::optional<std::string> SwaySession::swaymsg(const std::vector<std::string>& args) {
  // One file serves each call and is emptied by the next, so calls must not overlap, and an answer
  // has to be read before the following call.
  const std::string out_path = shared_.file("swaymsg.out");
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  std::vector<std::string> command = {"swaymsg"};
  command.insert(command.end(), args.begin(), args.end());
  const pid_t pid = group_.fork_member();
  if (pid == 0) exec_as_user(command, client_environment(), out);
  close(out);
  // swaymsg exits with a non-zero status when sway refuses a command, so a refusal, a time-out and
  // a failed fork all give nothing.
  if (pid < 0 || wait_or_kill(pid, 10.0) != 0) return std::nullopt;
  return read_file(out_path);
}

bool SwaySession::exec(const std::string& command) {
  // True once sway has taken the command; it tells nothing about how the command ends.
  return swaymsg({"exec", command}).has_value();
}

std::optional<std::string> SwaySession::add_output(OutputSize size) {
  int x = 0;
  // Summed before the new output is added, so it lands to the right of the others: beside 1280 and
  // 800 it starts at x = 2080.
  for (const OutputSize& o : outputs_) x += o.width;
  outputs_.push_back(size);
  // Sway numbers its headless outputs from 1 in the order they are made, so the new count is also
  // the new output's number.
  const std::string name = "HEADLESS-" + std::to_string(outputs_.size());
  if (!swaymsg({"create_output"})) return std::nullopt;
  if (!swaymsg({"output", name, "resolution",
                std::to_string(size.width) + "x" + std::to_string(size.height), "position",
                std::to_string(x), "0"}))
    return std::nullopt;
  return name;
}

// Returns at once with the client's pid, or -1 when the fork failed. Its output goes to /dev/null,
// and unless the caller waits for it, it runs until the group ends.
pid_t SwaySession::start(const std::vector<std::string>& args, int in_fd) {
  const pid_t parent = getpid();
  const pid_t pid = group_.fork_member();
  if (pid == 0) {
    die_with_parent(parent, SIGKILL);
    exec_as_user(args, client_environment(), -1, -1, in_fd);
  }
  return pid;
}

int SwaySession::run(const std::vector<std::string>& args, double seconds) {
  // A result of -1 covers a failed fork, a time-out and death by a signal; other values are the
  // command's own status.
  const pid_t pid = start(args);
  return pid < 0 ? -1 : wait_or_kill(pid, seconds);
}

std::optional<Capture> SwaySession::capture(const std::string& output) {
  const std::string path = shared_.file("shot.ppm");
  // The status is checked before the file is read, since a shot from an earlier call may still be
  // there.
  if (run({"grim", "-t", "ppm", "-o", output, path}) != 0) return std::nullopt;
  return read_ppm(read_file(path));
}

std::vector<std::string> SwaySession::typing_command(const std::string& text, int delay_ms) {
  // wtype's -s is a pause before typing, which leaves the caller time to act between starting the
  // command and the first key.
  if (delay_ms <= 0) return {"wtype", text};
  return {"wtype", "-s", std::to_string(delay_ms), text};
}

bool SwaySession::wait_until(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // The condition is tested before the deadline, so it is looked at once even with 0 seconds,
    // and again after the last sleep. The deadline does not interrupt a condition that itself
    // takes long.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

DesktopSession::DesktopSession(std::string log_name) : log_name_(std::move(log_name)) {
  hand_to_user(home_.path());
  hand_to_user(runtime_.path());
  fs::permissions(runtime_.path(), fs::perms::owner_all);
}

DesktopSession::~DesktopSession() {
  // Runs before the base class's members are destroyed, so nothing in the group still uses the
  // folders when they are removed.
  group_.end();
}

std::string DesktopSession::log() const {
  return read_file(home_.file(log_name_));
}

// Forks the compositor as the group's leader, with both output streams in the log. Each call
// empties the log, which a second start relies on so as not to find the first one's lines.
pid_t DesktopSession::start_compositor(const std::vector<std::string>& args,
                                       const std::vector<std::string>& environment,
                                       const std::vector<std::string>& outside) {
  const int log_fd = open(home_.file(log_name_).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const pid_t parent = getpid();
  const pid_t pid = group_.fork_leader();
  if (pid == 0) {
    die_with_parent(parent, SIGTERM);
    exec_as_user(args, environment, log_fd, log_fd, -1, outside);
  }
  close(log_fd);
  return pid;
}

// A client of a compositor whose socket is wayland-1 in the session's runtime folder.
pid_t DesktopSession::start(const std::vector<std::string>& args, const std::string& err_path) {
  // Opened by the test process, so the path need not be writable for the session's user.
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const pid_t parent = getpid();
  const pid_t pid = group_.fork_member();
  if (pid == 0) {
    die_with_parent(parent, SIGKILL);
    exec_as_user(args,
                 {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home_.path(),
                  "XDG_RUNTIME_DIR=" + runtime_.path(), "WAYLAND_DISPLAY=" + socket_},
                 -1, err);
  }
  close(err);
  return pid;
}

int DesktopSession::run(const std::vector<std::string>& args, double seconds) {
  const pid_t pid = start(args, "/dev/null");
  return pid < 0 ? -1 : wait_or_kill(pid, seconds);
}

WestonSession::WestonSession(const std::string& x_display, int width, int height)
    : DesktopSession("weston.log") {
  const pid_t pid =
      start_compositor({"weston", "--backend=x11-backend.so", "--use-pixman", "--socket=wayland-1",
                        "--width=" + std::to_string(width), "--height=" + std::to_string(height)},
                       {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home_.path(),
                        "XDG_RUNTIME_DIR=" + runtime_.path(), "DISPLAY=" + x_display});
  // The socket file alone is not enough; the log must also show weston launching its own clients.
  ready_ = pid > 0 && SwaySession::wait_until(
                          [&] {
                            std::error_code error;
                            return fs::exists(runtime_.file("wayland-1"), error) &&
                                   log().find("launching") != std::string::npos;
                          },
                          kStartSeconds);
}

MutterSession::MutterSession(const std::string& x_display, int width, int height, double scale)
    : DesktopSession("mutter.log") {
  std::vector<std::string> environment = {
      "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home_.path(),
      "XDG_RUNTIME_DIR=" + runtime_.path(), "DISPLAY=" + x_display,
      "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(width) + "x" + std::to_string(height)};
  // Scale 1 leaves the settings and environment alone, so such a session runs without the
  // experimental scaling feature.
  if (scale != 1.0) {
    write_scaling_settings(home_);
    // A stream writes 1.5 as "1.5", where std::to_string would give "1.500000".
    std::ostringstream scales;
    scales << scale;
    environment.push_back("GSETTINGS_BACKEND=keyfile");
    environment.push_back("MUTTER_DEBUG_DUMMY_MONITOR_SCALES=" + scales.str());
  }
  const pid_t pid = start_compositor({"dbus-run-session", "--", "mutter", "--nested", "--wayland",
                                      "--no-x11", "--wayland-display=wayland-1"},
                                     environment);
  // Its socket is there long before it serves a client (on a busy machine the
  // first round trip took 1.5-5 s more), and a client that came as it appeared
  // was once turned away: ready once a client's round trip is answered, so that
  // its start is not counted in a test's wait for what it shows.
  ready_ = pid > 0 && SwaySession::wait_until(
                          [&] {
                            std::error_code error;
                            // A single probe may take kStartSeconds itself, so one begun 9.9 s
                            // into the wait can stretch the whole wait to almost 20 s.
                            return fs::exists(runtime_.file("wayland-1"), error) &&
                                   run({"wayland-info"}, kStartSeconds) == 0;
                          },
                          kStartSeconds);
}

GnomeShellSession::GnomeShellSession(int width, int height, double scale)
    : DesktopSession("shell.log"), scale_(scale) {
  if (scale != 1.0) write_scaling_settings(home_);
  start_shell(width, height);
  Start start = wait_for_start();
  // Only a stall is tried again, and only once. A shell that ended by itself or ran out of time
  // leaves the session not ready.
  if (start == Start::kStalled) {
    // Must come before the group is ended, since it reads the state of the processes that are
    // still there.
    report_stall();
    group_.end();
    // Done only after the group has ended, when nothing writes here any more. A bus address or
    // socket left from the first start could otherwise be taken for the second one's.
    clear_folder(runtime_.path());
    ++restarts_;
    start_shell(width, height);
    start = wait_for_start();
  }
  ready_ = start == Start::kStarted && (scale == 1.0 || apply_scale(width, height));
}

void GnomeShellSession::start_shell(int width, int height) {
  // The script saves its session bus address in the runtime folder, because later commands start
  // outside dbus-run-session and would not know it. It ends in an exec, so when the shell ends,
  // dbus-run-session, the group's leader, ends too, which is how wait_for_start notices a failed
  // start.
  const std::string system_bus = "unix:path=" + runtime_.file("system_bus");
  // The shell will not start without a system bus: a second session bus stands in.
  const std::string script = "echo \"$DBUS_SESSION_BUS_ADDRESS\" >" + runtime_.file("bus") +
                             "; dbus-daemon --session --nofork --address=" + system_bus +
                             " & exec gnome-shell --headless --wayland --no-x11 "
                             "--wayland-display=wayland-1 --virtual-monitor " +
                             std::to_string(width) + "x" + std::to_string(height);
  std::vector<std::string> environment = {
      "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home_.path(),
      "XDG_RUNTIME_DIR=" + runtime_.path(), "DBUS_SYSTEM_BUS_ADDRESS=" + system_bus};
  if (scale_ != 1.0) environment.push_back("GSETTINGS_BACKEND=keyfile");
  start_compositor({"dbus-run-session", "--", "sh", "-c", script}, environment);
}

int GnomeShellSession::run_on_bus(const std::string& command) {
  // The shell that reads the address replaces itself with the command, so a time-out kills the
  // command and not just a shell around it.
  return run(
      {"sh", "-c", "DBUS_SESSION_BUS_ADDRESS=$(cat " + runtime_.file("bus") + ") exec " + command});
}

// The monitor's configuration at the scale, through Mutter's display
// configuration (for this session only): its serial and mode are the current
// state's.
bool GnomeShellSession::apply_scale(int width, int height) {
  const std::string state = home_.file("state");
  if (run_on_bus("gdbus call --session --dest org.gnome.Mutter.DisplayConfig --object-path "
                 "/org/gnome/Mutter/DisplayConfig --method "
                 "org.gnome.Mutter.DisplayConfig.GetCurrentState >" +
                 state) != 0)
    return false;
  const std::string text = read_file(state);
  // The answer begins with the serial, as in "(uint32 3, [...", so the first match is the right
  // one.
  const std::size_t serial_at = text.find("uint32 ");
  const std::size_t mode_at =
      text.find("'" + std::to_string(width) + "x" + std::to_string(height) + "@");
  if (serial_at == std::string::npos || mode_at == std::string::npos) return false;
  // Seven characters skip "uint32 ", and stoul stops at the first character that is not a digit,
  // so "3, [" gives 3.
  const std::string serial = std::to_string(std::stoul(text.substr(serial_at + 7)));
  const std::string mode = text.substr(mode_at, text.find('\'', mode_at + 1) - mode_at + 1);
  std::ostringstream scale;
  scale << scale_;
  return run_on_bus(
             "gdbus call --session --dest org.gnome.Mutter.DisplayConfig --object-path "
             "/org/gnome/Mutter/DisplayConfig --method "
             "org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig " +
             serial + " 1 \"[(0, 0, " + scale.str() + ", 0, true, [('Meta-0', " + mode +
             ", @a{sv} {})])]\" '@a{sv} {}'") == 0;
}

bool GnomeShellSession::close_overview() {
  if (run_on_bus("gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell "
                 "--method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive "
                 "'<false>'") != 0)
    return false;
  // The call only sets the property; the overview counts as closed when the shell itself reports
  // it so.
  return SwaySession::wait_until([&] { return !overview_open(); }, kStartSeconds);
}

std::optional<Capture> GnomeShellSession::capture() {
  const std::string path = home_.file("shot.png");
  std::error_code error;
  // Removed first so that an earlier picture cannot pass for this one.
  fs::remove(path, error);
  if (run_on_bus(std::string(TOLVI_GNOME_REMOTE) + " screenshot " + path) != 0) return std::nullopt;
  return read_png(path);
}

bool GnomeShellSession::add_keyboard() {
  const std::string ready = home_.file("keyboard");
  const std::string command = "DBUS_SESSION_BUS_ADDRESS=$(cat " + runtime_.file("bus") + ") exec " +
                              TOLVI_GNOME_REMOTE + " hold " + ready;
  // Started and not waited for, since the keyboard lasts only as long as the tool that holds it.
  // It belongs to the group and ends with it; the file it was given tells when it is ready.
  if (start({"sh", "-c", command}, home_.file("keyboard.err")) <= 0) return false;
  return SwaySession::wait_until(
      [&] {
        std::error_code error;
        return fs::exists(ready, error);
      },
      kStartSeconds);
}

bool GnomeShellSession::key(unsigned code) {
  return run_on_bus(std::string(TOLVI_GNOME_REMOTE) + " key " + std::to_string(code)) == 0;
}

// The overview is open from the start of the shell's startup animation, but
// only once that is over (its log says so) does it keep the focus from a new
// window: before, a window mapped is made the active one, under the overview.
// A start whose log has said nothing new for kShellStallSeconds before that has
// stalled.
GnomeShellSession::Start GnomeShellSession::wait_for_start() {
  // Looks in turn for a dead leader, the started line, growth of the log, silence and the
  // deadline. The silence limit applies only until the started line appears; after that only the
  // deadline bounds the wait for the overview.
  const auto now = [] { return std::chrono::steady_clock::now(); };
  const auto deadline = now() + std::chrono::duration<double>(kShellStartSeconds);
  std::size_t log_size = 0;
  auto grown = now();
  for (;;) {
    if (!group_.leader_running()) return Start::kFailed;
    const std::string text = log();
    if (text.find(kShellStartedLine) != std::string::npos) {
      if (overview_open()) return Start::kStarted;
    } else if (text.size() != log_size) {
      log_size = text.size();
      grown = now();
    } else if (now() - grown > std::chrono::duration<double>(kShellStallSeconds)) {
      return Start::kStalled;
    }
    // Running out of time is a failure and not a stall: a log that last grew at 55 s ends here at
    // 60 s, with no second start.
    if (now() >= deadline) return Start::kFailed;
    std::this_thread::sleep_for(std::chrono::milliseconds(kShellPollMs));
  }
}

void GnomeShellSession::report_stall() {
  const std::string text = log();
  std::size_t from = text.size();
  // Steps back until nine line ends are counted or the text begins. With a log that ends in a
  // newline, the first is that last one and the ninth stands just before the eight lines to print.
  // An empty log skips the loop and prints nothing.
  for (int lines = 0; lines <= kStallLogLines && from > 0; lines += text[from] == '\n') --from;
  std::fprintf(stderr,
               "GNOME Shell's log has said nothing for %.0f s before its start was over; "
               "started again. Its last lines:\n%s\nIts processes:\n%s",
               kShellStallSeconds, text.substr(from).c_str(),
               group_processes(group_.leader()).c_str());
}

bool GnomeShellSession::overview_open() {
  std::string bus = read_file(runtime_.file("bus"));
  // Until the shell's script has written the address there is nobody to ask, and the overview
  // counts as not open.
  if (bus.empty()) return false;
  bus.pop_back();  // the line's end
  // Uses popen because the answer itself is needed, where run gives only a status. The command
  // therefore starts as root outside the group and has to drop to the session's user by itself.
  const std::string command = "DBUS_SESSION_BUS_ADDRESS='" + bus + "' setpriv --reuid " + kUser +
                              " --regid " + kGroup +
                              " --clear-groups gdbus call --session --dest org.gnome.Shell "
                              "--object-path /org/gnome/Shell --method "
                              "org.freedesktop.DBus.Properties.Get org.gnome.Shell "
                              "OverviewActive 2>/dev/null";
  FILE* answer = popen(command.c_str(), "r");
  if (answer == nullptr) return false;
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, answer) != nullptr;
  pclose(answer);
  // False stands both for a closed overview and for no answer, so wait_for_start keeps polling
  // until it sees true.
  return read && std::string(line).find("true") != std::string::npos;
}

CageSession::CageSession(const std::string& x_display, int outputs) : DesktopSession("cage.log") {
  // Cage names its socket itself: the first free one in a runtime folder of its own.
  socket_ = "wayland-0";
  const std::string up = home_.file("up");
  // Cage always sets up an XWayland, which takes an X display number of the
  // 33 it may use and ends cage when none is free (a busy machine): it gets a
  // /tmp and a network of its own, where every number is free, with the
  // session's folders and the test's X server's socket let in.
  const std::string x_socket = "/tmp/.X11-unix/X" + x_display.substr(1);
  // bwrap applies these in order: the empty /tmp has to come first, or it would hide the folders
  // and the socket bound after it. For ":12" the socket is /tmp/.X11-unix/X12, so x_display must
  // have no screen suffix. The network of its own frees the abstract socket names X servers also
  // take, and "--" ends bwrap's options before the words exec_as_user adds.
  const std::vector<std::string> sandbox = {
      "bwrap",         "--dev-bind",     "/",          "/",       "--perms",
      "1777",          "--tmpfs",        "/tmp",       "--perms", "1777",
      "--dir",         "/tmp/.X11-unix", "--bind",     x_socket,  x_socket,
      "--bind",        home_.path(),     home_.path(), "--bind",  runtime_.path(),
      runtime_.path(), "--unshare-net",  "--"};
  // Cage lives only as long as its application, so after making the file the script becomes a long
  // sleep that keeps it up.
  const pid_t pid =
      start_compositor({"cage", "--", "sh", "-c", "touch " + up + "; exec sleep 3600"},
                       {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home_.path(),
                        "XDG_RUNTIME_DIR=" + runtime_.path(), "DISPLAY=" + x_display,
                        "WLR_BACKENDS=x11", "WLR_X11_OUTPUTS=" + std::to_string(outputs),
                        "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"},
                       sandbox);
  // Its application starts once its outputs are there.
  ready_ = pid > 0 && SwaySession::wait_until(
                          [&] {
                            std::error_code error;
                            return fs::exists(up, error);
                          },
                          kStartSeconds);
}

std::optional<Capture> CageSession::capture(const std::string& output) {
  const std::string path = home_.file("shot.ppm");
  // With -c the mouse cursor is part of the picture.
  if (run({"grim", "-c", "-t", "ppm", "-o", output, path}) != 0) return std::nullopt;
  return read_ppm(read_file(path));
}

std::vector<pid_t> processes_running(const std::string& binary) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_error;
    // Compares the resolved path of the executable, so `binary` must be absolute and free of
    // links. A process that is gone or cannot be read gives an empty path and is passed over.
    if (fs::read_symlink(entry.path() / "exe", link_error).string() != binary) continue;
    const std::string stat = read_file(entry.path().string() + "/stat");
    const std::size_t close = stat.rfind(')');
    // The process may have ended since its link was read, which leaves the text empty; the check
    // also keeps the index below in range.
    if (close == std::string::npos || close + 2 >= stat.size()) continue;
    // The state letter follows the name after one space: in "12 (tolvi) S 1" the parenthesis is at
    // 9 and the S at 11. Ended processes not yet reaped are left out.
    if (stat[close + 2] == 'Z' || stat[close + 2] == 'X') continue;
    found.push_back(std::stoi(name));
  }
  return found;
}

}  // namespace tolvi::e2e
