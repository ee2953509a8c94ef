// Measures the saver screen under Xvfb (or, held effects only, a headless sway
// too, runs of each alternating): frames per second and CPU per effect,
// the process's CPU share, peak memory, the X server's CPU per frame beside its
// CPU for one full-screen shared-memory put, whether GL libraries were loaded,
// and the time from a key press to the process's end, for each screen size
// asked for.
//
//   measure-saver TOLVI [SECONDS [WIDTHxHEIGHT ...]]
//   measure-saver TOLVI --steady [--runs N] [--effects 1,2,...] [--ends]
//                 [--workers 1|2] [--kernels sse2|avx2] [--on x11,wayland]
//                 [SECONDS [WIDTHxHEIGHT ...]]
//
// TOLVI should be a measurement build (TOLVI_FRAME_STATS on), which prints its
// frame counts per effect at exit; another build gives the process figures only.
// Each run copies TOLVI into a fresh folder beside a Tolvi.ini that shows the
// embedded sample picture full screen (size mode 3).
//
// The first form changes picture and effect every second, so the five effects
// come round in turn, each second with a change-over (a picture decoded and
// staged, fresh memory). The steady form holds one effect for the whole run
// with no change-over (TOLVI_HOLD_EFFECT), at middle parameters (and, with
// --ends, at the smallest and largest the scheduler draws), RUNS times each
// (3 by default), and gives the medians: the CPU share, and the CPU of a frame
// split into making its copies, presenting it (the put and the wait for the
// server) and the rest (yields, timers, the loop); and key to exit split into
// the time until the saver read the key, until it called exit and until the
// process was gone (the first two from the moments a measurement build prints;
// on Wayland the key counted from the typist's start and its delay, so a little
// early). With --on, each run is made on every
// display server listed in turn (x11: Xvfb; wayland: a headless sway with the pixman renderer, sway
// and the saver run as an unprivileged user), and the server's CPU is that of Xvfb or sway. On
// Wayland "present" also holds the copy of a frame made in Display into the buffer it goes out in.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>

#include "platform/assets.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kDefaultSeconds = 12.0;
constexpr double kDefaultSteadySeconds = 6.0;
constexpr int kDefaultRuns = 3;
constexpr double kSettleSeconds = 1.5;  // start-up and the first frames are not measured
constexpr double kExitWaitSeconds = 5.0;
constexpr int kReferencePuts = 60;
constexpr const char* kIniTemplate =
    "[Section]\n画像のﾌｫﾙﾀﾞ=%s\n画像処理方法= 0\n画像のｻｲｽﾞ= 3\n背景色= 0\nｲﾝﾀｰﾊﾞﾙ= %d\n";
constexpr int kChangingInterval = 1;
constexpr int kSteadyInterval = 32767;  // the longest the settings hold: no change-over
// The user sway and the saver run as on Wayland (sway refuses root).
constexpr const char* kWaylandUser = "nobody";
constexpr const char* kWaylandGroup = "nogroup";
constexpr double kSocketWaitSeconds = 10.0;
// wtype waits this long after making its keyboard, so the saver has taken it.
constexpr const char* kKeyboardDelayMs = "300";

enum class Server { kX11, kWayland };

// What one run asks of the saver: the interval of its settings and the
// variables it is started with.
struct RunSetup {
  int interval = kChangingInterval;
  std::vector<std::pair<std::string, std::string>> environment;
};

struct ProcessTimes {
  double cpu_seconds = 0;  // user + system
  double wall_seconds = 0;
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void sleep_seconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

double cpu_seconds(pid_t pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long peak_rss_kb(pid_t pid) {
  std::istringstream status(read_text("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

pid_t spawn(const std::vector<std::string>& args, const std::string& display,
            const fs::path& err_path, int displayfd_write = -1, const RunSetup* setup = nullptr) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (setup != nullptr) {
    for (const auto& [name, value] : setup->environment) setenv(name.c_str(), value.c_str(), 1);
  }
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(err, STDERR_FILENO);
  if (displayfd_write >= 0) dup2(displayfd_write, 3);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// Starts Xvfb on a display number it picks itself; returns ":N", or empty.
std::string start_xvfb(const std::string& size, const fs::path& folder, pid_t& pid) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid = spawn(
      {"Xvfb", "-displayfd", "3", "-screen", "0", size + "x24", "-noreset", "-nolisten", "tcp"}, "",
      folder / "xvfb.err", fds[1]);
  close(fds[1]);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? std::string() : ":" + number;
}

pid_t wait_exit(pid_t pid, double seconds) {
  const auto start = Clock::now();
  while (seconds_since(start) < seconds) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return pid;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return -1;
}

void end(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Presses and releases a key through XTEST; returns the moment the press was sent.
Clock::time_point press_key(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return Clock::now();
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym("a"));
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  const auto pressed = Clock::now();
  XFlush(display);
  XCloseDisplay(display);
  return pressed;
}

// Whether the process has a GL library mapped.
bool maps_gl(pid_t pid) {
  const std::string maps = read_text("/proc/" + std::to_string(pid) + "/maps");
  return maps.find("libGL") != std::string::npos || maps.find("libEGL") != std::string::npos;
}

// The X server's CPU for one shared-memory put of the whole screen onto the
// root window, the cheapest way to show a frame: the mean of kReferencePuts,
// each of an image written afresh just before (as a new frame is).
double reference_put_ms(const std::string& display_name, pid_t xvfb) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr || !XShmQueryExtension(display)) return -1;
  const int screen = DefaultScreen(display);
  const int w = DisplayWidth(display, screen), h = DisplayHeight(display, screen);
  XShmSegmentInfo segment{};
  XImage* image = XShmCreateImage(display, DefaultVisual(display, screen),
                                  DefaultDepth(display, screen), ZPixmap, nullptr, &segment, w, h);
  segment.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600);
  segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  shmctl(segment.shmid, IPC_RMID, nullptr);
  segment.readOnly = True;
  XShmAttach(display, &segment);
  const Window root = RootWindow(display, screen);
  const GC gc = XCreateGC(display, root, 0, nullptr);
  XSync(display, False);
  const double before = cpu_seconds(xvfb);
  for (int i = 0; i < kReferencePuts; ++i) {
    std::memset(image->data, i, static_cast<size_t>(image->bytes_per_line) * h);
    XShmPutImage(display, root, gc, image, 0, 0, 0, 0, w, h, False);
    XSync(display, False);
  }
  const double ms = 1000.0 * (cpu_seconds(xvfb) - before) / kReferencePuts;
  XShmDetach(display, &segment);
  XFreeGC(display, gc);
  XDestroyImage(image);
  shmdt(segment.shmaddr);
  XCloseDisplay(display);
  return ms;
}

// The count of frames the saver presented, from its frame counts at exit.
long presents_of(const std::string& stats) {
  const auto at = stats.find("frame-stats presents=");
  return at == std::string::npos ? -1 : std::strtol(stats.c_str() + at + 21, nullptr, 10);
}

struct RunResult {
  ProcessTimes times;
  long peak_kb = -1;
  bool gl_loaded = false;
  double x_cpu_seconds = 0;     // the X server's, over the measured seconds
  double lifetime_seconds = 0;  // from the saver's start to the key press
  double put_ms = -1;
  double key_to_exit_ms = -1;
  // The key press's way out: until the saver read it, until it called exit,
  // until it was gone (measurement builds print the first two moments).
  double key_to_read_ms = -1, read_to_exit_ms = -1, exit_to_gone_ms = -1;
  std::string frame_stats;
};

int64_t monotonic_us(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// Splits key to exit at the moments the saver printed (monotonic microseconds).
void split_key_to_exit(RunResult& r, Clock::time_point pressed, Clock::time_point gone) {
  const auto at = r.frame_stats.find("frame-stats input-read-us=");
  if (at == std::string::npos) return;
  long long read_us = -1, exit_us = -1;
  if (std::sscanf(r.frame_stats.c_str() + at, "frame-stats input-read-us=%lld exit-us=%lld",
                  &read_us, &exit_us) != 2 ||
      read_us < 0)
    return;
  r.key_to_read_ms = (read_us - monotonic_us(pressed)) / 1000.0;
  r.read_to_exit_ms = (exit_us - read_us) / 1000.0;
  r.exit_to_gone_ms = (monotonic_us(gone) - exit_us) / 1000.0;
}

void prepare_folder(const fs::path& folder, const std::string& tolvi, int interval) {
  fs::create_directories(folder / "pictures");
  const auto sample = tolvi::asset("sample.jpg");
  std::ofstream(folder / "pictures" / "sample.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(sample.data()), static_cast<long>(sample.size()));
  fs::copy_file(tolvi, folder / "tolvi", fs::copy_options::overwrite_existing);
  char ini[512];
  std::snprintf(ini, sizeof ini, kIniTemplate, (folder / "pictures").c_str(), interval);
  std::ofstream(folder / "Tolvi.ini") << ini;
  // A runtime folder of its own: the saver's one-per-user claim lives there, so a
  // saver or dialog the same user runs elsewhere does not stop this one.
  const fs::path runtime = folder / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

bool measure_running(pid_t pid, pid_t xvfb, double seconds, RunResult& result) {
  sleep_seconds(kSettleSeconds);
  const double cpu0 = cpu_seconds(pid);
  const double x_cpu0 = cpu_seconds(xvfb);
  const auto start = Clock::now();
  sleep_seconds(seconds);
  result.times.cpu_seconds = cpu_seconds(pid) - cpu0;
  result.x_cpu_seconds = cpu_seconds(xvfb) - x_cpu0;
  result.times.wall_seconds = seconds_since(start);
  result.peak_kb = peak_rss_kb(pid);
  result.gl_loaded = maps_gl(pid);
  return waitpid(pid, nullptr, WNOHANG) == 0;
}

bool run_once(const std::string& tolvi, const std::string& size, double seconds,
              const RunSetup& setup, RunResult& result) {
  const fs::path folder = fs::temp_directory_path() / ("measure-saver-" + std::to_string(getpid()));
  prepare_folder(folder, tolvi, setup.interval);
  pid_t xvfb = -1;
  const std::string display = start_xvfb(size, folder, xvfb);
  bool ok = !display.empty();
  if (ok) {
    result.put_ms = reference_put_ms(display, xvfb);
    const auto spawned = Clock::now();
    const pid_t saver =
        spawn({(folder / "tolvi").string(), "/s"}, display, folder / "saver.err", -1, &setup);
    ok = measure_running(saver, xvfb, seconds, result);
    result.lifetime_seconds = seconds_since(spawned);
    const auto pressed = press_key(display);
    const bool gone = wait_exit(saver, kExitWaitSeconds) == saver;
    const auto gone_at = Clock::now();
    if (gone)
      result.key_to_exit_ms = 1000.0 * std::chrono::duration<double>(gone_at - pressed).count();
    else
      end(saver);
    result.frame_stats = read_text(folder / "saver.err");
    if (gone) split_key_to_exit(result, pressed, gone_at);
  }
  end(xvfb);
  fs::remove_all(folder);
  return ok;
}

// Starts argv as the Wayland user with only PATH, HOME, XDG_RUNTIME_DIR and
// `environment`, standard error into `err_path`.
pid_t spawn_as_user(const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, std::string>>& environment,
                    const fs::path& folder, const fs::path& err_path) {
  std::vector<std::string> all = {"setpriv",
                                  "--reuid",
                                  kWaylandUser,
                                  "--regid",
                                  kWaylandGroup,
                                  "--clear-groups",
                                  "env",
                                  "-i",
                                  "PATH=/usr/bin:/bin",
                                  "HOME=" + (folder / "home").string(),
                                  "XDG_RUNTIME_DIR=" + (folder / "runtime").string()};
  for (const auto& [name, value] : environment) all.push_back(name + "=" + value);
  all.insert(all.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(err, STDERR_FILENO);
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, STDIN_FILENO);
  dup2(null_fd, STDOUT_FILENO);
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// The name of the Wayland socket that appeared in `runtime`, waiting for it; empty if none.
std::string wait_socket(const fs::path& runtime) {
  const auto start = Clock::now();
  while (seconds_since(start) < kSocketWaitSeconds) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtime, error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos &&
          entry.is_socket())
        return name;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

bool run_once_wayland(const std::string& tolvi, const std::string& size, double seconds,
                      const RunSetup& setup, RunResult& result) {
  const fs::path folder =
      fs::temp_directory_path() / ("measure-saver-wayland-" + std::to_string(getpid()));
  prepare_folder(folder, tolvi, setup.interval);
  fs::create_directories(folder / "home");
  std::ofstream(folder / "home" / "config")
      << "output HEADLESS-1 resolution " << size << "\ndefault_border none\nxwayland disable\n";
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const passwd* user = getpwnam(kWaylandUser);
  bool ok = user != nullptr;
  if (ok) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      (void)lchown(entry.path().c_str(), user->pw_uid, user->pw_gid);
    (void)lchown(folder.c_str(), user->pw_uid, user->pw_gid);
  }
  const pid_t sway = !ok ? -1
                         : spawn_as_user({"sway", "-c", (folder / "home" / "config").string()},
                                         {{"WLR_BACKENDS", "headless"},
                                          {"WLR_HEADLESS_OUTPUTS", "1"},
                                          {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                          {"WLR_RENDERER", "pixman"}},
                                         folder, folder / "sway.err");
  const std::string socket = ok ? wait_socket(folder / "runtime") : std::string();
  ok = !socket.empty();
  if (ok) {
    std::vector<std::pair<std::string, std::string>> environment = setup.environment;
    environment.emplace_back("WAYLAND_DISPLAY", socket);
    const auto spawned = Clock::now();
    const pid_t saver = spawn_as_user({(folder / "tolvi").string(), "/s"}, environment, folder,
                                      folder / "saver.err");
    ok = measure_running(saver, sway, seconds, result);
    result.lifetime_seconds = seconds_since(spawned);
    // The typist waits kKeyboardDelayMs after its start, then types: the key is
    // counted as pressed then, a little early (by the typist's own start-up),
    // and the saver's end is watched meanwhile, as it often comes before the
    // typist's.
    const auto typist_started = Clock::now();
    const pid_t typist = spawn_as_user({"wtype", "-s", kKeyboardDelayMs, "a"},
                                       {{"WAYLAND_DISPLAY", socket}}, folder, folder / "wtype.err");
    const auto pressed = typist_started + std::chrono::milliseconds(std::atoi(kKeyboardDelayMs));
    const bool gone = wait_exit(saver, kExitWaitSeconds) == saver;
    const auto gone_at = Clock::now();
    waitpid(typist, nullptr, 0);
    if (gone)
      result.key_to_exit_ms = 1000.0 * std::chrono::duration<double>(gone_at - pressed).count();
    else
      end(saver);
    result.frame_stats = read_text(folder / "saver.err");
    if (gone) split_key_to_exit(result, pressed, gone_at);
  }
  end(sway);
  fs::remove_all(folder);
  return ok;
}

void print_result(const std::string& size, const RunResult& r) {
  std::printf("%-10s cpu %5.1f %%  peak %7.1f MB  key-to-exit %6.1f ms  gl %s\n", size.c_str(),
              100.0 * r.times.cpu_seconds / r.times.wall_seconds, r.peak_kb / 1024.0,
              r.key_to_exit_ms, r.gl_loaded ? "loaded" : "not loaded");
  const long presents = presents_of(r.frame_stats);
  if (presents > 0 && r.put_ms > 0 && r.lifetime_seconds > 0) {
    // The frames of the measured seconds, taking the frame rate as even over the run.
    const double frames = static_cast<double>(presents) * r.times.wall_seconds / r.lifetime_seconds;
    const double per_frame = 1000.0 * r.x_cpu_seconds / frames;
    std::printf("           x-server %.2f ms/frame, one full-screen put %.2f ms (%.2fx)\n",
                per_frame, r.put_ms, per_frame / r.put_ms);
  }
  std::istringstream lines(r.frame_stats);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("frame-stats effect=", 0) == 0)
      std::printf("           %s\n", line.c_str() + 12);
  }
}

// The value of `key=` in a frame-stats line, or -1.
double stat_of(const std::string& line, const std::string& key) {
  const auto at = line.find(" " + key + "=");
  return at == std::string::npos ? -1 : std::strtod(line.c_str() + at + key.size() + 2, nullptr);
}

// The frame-stats line of `effect`, or empty.
std::string effect_stats(const std::string& stats, int effect) {
  const std::string head = "frame-stats effect=" + std::to_string(effect) + " ";
  std::istringstream lines(stats);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(head, 0) == 0) return line;
  }
  return {};
}

// One effect held, with the parameters the scheduler may draw for it.
struct HeldParameters {
  int effect, freq, amp, block;
};

// The scheduler's ranges (base and last value) per effect: freq, amp, block.
constexpr int kRangeEnds[5][3][2] = {
    {{1, 15}, {5, 100}, {0, 0}}, {{1, 15}, {5, 100}, {0, 0}}, {{1, 15}, {5, 20}, {0, 0}},
    {{1, 3}, {5, 30}, {10, 15}}, {{1, 4}, {5, 15}, {10, 26}},
};

// The middle of each range, and with `ends` its smallest and largest values too.
std::vector<HeldParameters> parameters_of(int effect, bool ends) {
  const auto& r = kRangeEnds[effect - 1];
  const auto at = [&](int which) {
    const auto pick = [&](int k) {
      return which == 0 ? r[k][0] : which == 2 ? r[k][1] : (r[k][0] + r[k][1]) / 2;
    };
    return HeldParameters{effect, pick(0), pick(1), pick(2)};
  };
  if (!ends) return {at(1)};
  return {at(0), at(1), at(2)};
}

struct SteadyRun {
  double cpu_percent = -1, fps = -1, frame_ms = -1, copies_ms = -1, present_ms = -1;
  double x_ms = -1, x_percent = -1;
  double key_to_exit_ms = -1;
  double key_to_read_ms = -1, read_to_exit_ms = -1, exit_to_gone_ms = -1;
  double newest_back_percent = -1;  // Wayland: lends that found the newest frame's buffer back
};

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

SteadyRun steady_run_of(const RunResult& r, int effect) {
  SteadyRun run;
  run.cpu_percent = 100.0 * r.times.cpu_seconds / r.times.wall_seconds;
  run.x_percent = 100.0 * r.x_cpu_seconds / r.times.wall_seconds;
  run.key_to_exit_ms = r.key_to_exit_ms;
  run.key_to_read_ms = r.key_to_read_ms;
  run.read_to_exit_ms = r.read_to_exit_ms;
  run.exit_to_gone_ms = r.exit_to_gone_ms;
  const auto release = r.frame_stats.find("frame-stats wl-release ");
  if (release != std::string::npos) {
    const std::string line =
        r.frame_stats.substr(release, r.frame_stats.find('\n', release) - release);
    const double lends = stat_of(line, "lends"), newest = stat_of(line, "newest-free");
    if (lends > 0) run.newest_back_percent = 100.0 * newest / lends;
  }
  const std::string line = effect_stats(r.frame_stats, effect);
  if (line.empty()) return run;
  run.fps = stat_of(line, "fps");
  run.frame_ms = stat_of(line, "frame-cpu");
  run.copies_ms = stat_of(line, "copies-cpu");
  run.present_ms = stat_of(line, "present-cpu");
  if (run.fps > 0) run.x_ms = 1000.0 * r.x_cpu_seconds / (run.fps * r.times.wall_seconds);
  return run;
}

struct SteadyOptions {
  int runs = kDefaultRuns;
  std::vector<int> effects = {1, 2, 3, 4, 5};
  bool ends = false;
  std::string workers, kernels;
  std::vector<Server> servers = {Server::kX11};
  double seconds = kDefaultSteadySeconds;
  std::vector<std::string> sizes;
};

void print_steady_header() {
  std::printf("%-10s %-16s %6s %5s | CPU ms per frame: %6s %6s %7s %6s | %s\n", "size", "effect",
              "cpu %", "fps", "frame", "copies", "present", "rest",
              "server ms/frame, % | key to exit ms = read + handle + gone (cpu % of each run)");
}

void print_steady(const std::string& size, Server server, const HeldParameters& p,
                  const std::vector<SteadyRun>& runs) {
  const auto med = [&](double SteadyRun::*field) {
    std::vector<double> values;
    for (const SteadyRun& run : runs) values.push_back(run.*field);
    return median(values);
  };
  char label[64];
  std::snprintf(label, sizeof label, "e%d f%d a%d%s%s", p.effect, p.freq, p.amp,
                p.block > 0 ? (" b" + std::to_string(p.block)).c_str() : "",
                server == Server::kWayland ? " wl" : "");
  const double frame = med(&SteadyRun::frame_ms), copies = med(&SteadyRun::copies_ms);
  const double present = med(&SteadyRun::present_ms);
  std::printf("%-10s %-16s %6.1f %5.1f | %24.3f %6.3f %7.3f %6.3f | %.2f, %.1f %% | %.1f = ",
              size.c_str(), label, med(&SteadyRun::cpu_percent), med(&SteadyRun::fps), frame,
              copies, present, frame - copies - present, med(&SteadyRun::x_ms),
              med(&SteadyRun::x_percent), med(&SteadyRun::key_to_exit_ms));
  std::printf("%.1f + %.1f + %.1f (", med(&SteadyRun::key_to_read_ms),
              med(&SteadyRun::read_to_exit_ms), med(&SteadyRun::exit_to_gone_ms));
  for (std::size_t i = 0; i < runs.size(); ++i)
    std::printf(i == 0 ? "%.1f" : " %.1f", runs[i].cpu_percent);
  std::printf(")");
  // Each run's key to exit, for the range.
  for (std::size_t i = 0; i < runs.size(); ++i)
    std::printf(i == 0 ? " [%.1f" : " %.1f", runs[i].key_to_exit_ms);
  std::printf("]");
  const double newest_back = med(&SteadyRun::newest_back_percent);
  if (server == Server::kWayland && newest_back >= 0)
    std::printf(" newest buffer back %.0f %%", newest_back);
  std::printf("\n");
  std::fflush(stdout);
}

int measure_steady(const std::string& tolvi, const SteadyOptions& options) {
  int failures = 0;
  print_steady_header();
  for (const auto& size : options.sizes) {
    for (int effect : options.effects) {
      for (const HeldParameters& p : parameters_of(effect, options.ends)) {
        RunSetup setup{kSteadyInterval, {}};
        char held[64];
        std::snprintf(held, sizeof held, "%d %d %d %d", p.effect, p.freq, p.amp, p.block);
        setup.environment.emplace_back("TOLVI_HOLD_EFFECT", held);
        if (!options.workers.empty())
          setup.environment.emplace_back("TOLVI_COPY_WORKERS", options.workers);
        if (!options.kernels.empty())
          setup.environment.emplace_back("TOLVI_COPY_KERNELS", options.kernels);
        // The servers' runs alternate, so a change of the machine's load falls on each.
        std::vector<std::vector<SteadyRun>> runs(options.servers.size());
        for (int run = 0; run < options.runs; ++run) {
          for (std::size_t s = 0; s < options.servers.size(); ++s) {
            RunResult result;
            const bool ran = options.servers[s] == Server::kWayland
                                 ? run_once_wayland(tolvi, size, options.seconds, setup, result)
                                 : run_once(tolvi, size, options.seconds, setup, result);
            if (!ran) {
              ++failures;
              continue;
            }
            runs[s].push_back(steady_run_of(result, effect));
          }
        }
        for (std::size_t s = 0; s < options.servers.size(); ++s) {
          if (runs[s].empty()) {
            std::printf("%-10s e%d the saver did not run\n", size.c_str(), effect);
            continue;
          }
          print_steady(size, options.servers[s], p, runs[s]);
        }
      }
    }
  }
  return failures == 0 ? 0 : 1;
}

std::vector<int> effects_of(const std::string& list) {
  std::vector<int> effects;
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    const int effect = std::atoi(item.c_str());
    if (effect >= 1 && effect <= 5) effects.push_back(effect);
  }
  return effects;
}

// "x11", "wayland" or both, by commas, in the order given.
bool servers_of(const std::string& list, std::vector<Server>& servers) {
  servers.clear();
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    if (item == "x11") {
      servers.push_back(Server::kX11);
    } else if (item == "wayland") {
      servers.push_back(Server::kWayland);
    } else {
      return false;
    }
  }
  return !servers.empty();
}

// The steady form's options, after "--steady"; false on a word it does not know.
bool parse_steady(int argc, char** argv, int at, SteadyOptions& options) {
  std::vector<std::string> rest;
  for (int i = at; i < argc; ++i) {
    const std::string word = argv[i];
    const bool has_value = i + 1 < argc;
    if (word == "--runs" && has_value) {
      options.runs = std::max(1, std::atoi(argv[++i]));
    } else if (word == "--effects" && has_value) {
      options.effects = effects_of(argv[++i]);
    } else if (word == "--ends") {
      options.ends = true;
    } else if (word == "--workers" && has_value) {
      options.workers = argv[++i];
    } else if (word == "--kernels" && has_value) {
      options.kernels = argv[++i];
    } else if (word == "--on" && has_value) {
      if (!servers_of(argv[++i], options.servers)) return false;
    } else if (word.rfind("--", 0) == 0) {
      return false;
    } else {
      rest.push_back(word);
    }
  }
  if (!rest.empty()) options.seconds = std::atof(rest[0].c_str());
  options.sizes.assign(rest.begin() + std::min<std::size_t>(1, rest.size()), rest.end());
  if (options.sizes.empty()) options.sizes = {"1920x1080", "3840x2160"};
  return options.seconds > 0 && !options.effects.empty();
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: measure-saver TOLVI [SECONDS [WIDTHxHEIGHT ...]]\n"
      "       measure-saver TOLVI --steady [--runs N] [--effects 1,2,...] [--ends]\n"
      "                     [--workers 1|2] [--kernels sse2|avx2] [--on x11,wayland]\n"
      "                     [SECONDS [WIDTHxHEIGHT ...]]\n";
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string tolvi = fs::absolute(argv[1]).string();
  if (argc > 2 && std::string(argv[2]) == "--steady") {
    SteadyOptions options;
    if (!parse_steady(argc, argv, 3, options)) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    return measure_steady(tolvi, options);
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : kDefaultSeconds;
  std::vector<std::string> sizes(argv + std::min(argc, 3), argv + argc);
  if (sizes.empty()) sizes = {"1920x1080", "3840x2160"};
  int failures = 0;
  for (const auto& size : sizes) {
    RunResult result;
    if (!run_once(tolvi, size, seconds, RunSetup{}, result)) {
      std::printf("%-10s the saver did not run\n", size.c_str());
      ++failures;
      continue;
    }
    print_result(size, result);
  }
  return failures == 0 ? 0 : 1;
}
