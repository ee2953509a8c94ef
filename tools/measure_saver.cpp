// Measures the saver screen under Xvfb: frames per second and CPU per effect,
// the process's CPU share, peak memory, the X server's CPU per frame beside its
// CPU for one full-screen shared-memory put, whether GL libraries were loaded,
// and the time from a key press to the process's end, for each screen size
// asked for.
//
//   measure-saver TOLVI [SECONDS [WIDTHxHEIGHT ...]]
//
// TOLVI should be a measurement build (TOLVI_FRAME_STATS on), which prints its
// frame counts per effect at exit; another build gives the process figures only.
// Each run copies TOLVI into a fresh folder beside a Tolvi.ini that shows the
// embedded sample picture full screen (size mode 3) and changes picture and
// effect every second, so the five effects come round in turn.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
constexpr double kSettleSeconds = 1.5;  // start-up and the first frames are not measured
constexpr double kExitWaitSeconds = 5.0;
constexpr int kReferencePuts = 60;
constexpr const char* kIniTemplate =
    "[Section]\n画像のﾌｫﾙﾀﾞ=%s\n画像処理方法= 0\n画像のｻｲｽﾞ= 3\n背景色= 0\nｲﾝﾀｰﾊﾞﾙ= 1\n";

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
            const fs::path& err_path, int displayfd_write = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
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
  std::string frame_stats;
};

void prepare_folder(const fs::path& folder, const std::string& tolvi) {
  fs::create_directories(folder / "pictures");
  const auto sample = tolvi::asset("sample.jpg");
  std::ofstream(folder / "pictures" / "sample.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(sample.data()), static_cast<long>(sample.size()));
  fs::copy_file(tolvi, folder / "tolvi", fs::copy_options::overwrite_existing);
  char ini[512];
  std::snprintf(ini, sizeof ini, kIniTemplate, (folder / "pictures").c_str());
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
              RunResult& result) {
  const fs::path folder = fs::temp_directory_path() / ("measure-saver-" + std::to_string(getpid()));
  prepare_folder(folder, tolvi);
  pid_t xvfb = -1;
  const std::string display = start_xvfb(size, folder, xvfb);
  bool ok = !display.empty();
  if (ok) {
    result.put_ms = reference_put_ms(display, xvfb);
    const auto spawned = Clock::now();
    const pid_t saver = spawn({(folder / "tolvi").string(), "/s"}, display, folder / "saver.err");
    ok = measure_running(saver, xvfb, seconds, result);
    result.lifetime_seconds = seconds_since(spawned);
    const auto pressed = press_key(display);
    if (wait_exit(saver, kExitWaitSeconds) == saver)
      result.key_to_exit_ms =
          1000.0 * std::chrono::duration<double>(Clock::now() - pressed).count();
    else
      end(saver);
    result.frame_stats = read_text(folder / "saver.err");
  }
  end(xvfb);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: measure-saver TOLVI [SECONDS [WIDTHxHEIGHT ...]]\n", stderr);
    return 2;
  }
  const std::string tolvi = fs::absolute(argv[1]).string();
  const double seconds = argc > 2 ? std::atof(argv[2]) : kDefaultSeconds;
  std::vector<std::string> sizes(argv + std::min(argc, 3), argv + argc);
  if (sizes.empty()) sizes = {"1920x1080", "3840x2160"};
  int failures = 0;
  for (const auto& size : sizes) {
    RunResult result;
    if (!run_once(tolvi, size, seconds, result)) {
      std::printf("%-10s the saver did not run\n", size.c_str());
      ++failures;
      continue;
    }
    print_result(size, result);
  }
  return failures == 0 ? 0 : 1;
}
