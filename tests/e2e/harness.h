// End-to-end test harness: an X server of the test's own, a private copy of
// the program beside its own settings file, windows, input and screen read-back.
//
// Typical use:
//   tolvi::e2e::XServer x(1024, 768);
//   tolvi::e2e::Program tolvi;
//   tolvi.write_ini({{"ｲﾝﾀｰﾊﾞﾙ", "10"}});
//   tolvi.start({"/s"}, x.display_name());
//   x.wait_until([&] { return !x.find_windows("Tolvi_AA").empty(); });
//   x.key("a");
//   EXPECT_EQ(tolvi.wait_for_exit(5.0), 0);
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Xlib's macros clash with GoogleTest, so Xlib itself stays out of this header.
struct _XDisplay;

namespace tolvi::e2e {

using WindowId = unsigned long;  // an X window id

// In a child just forked: ends it with `signal` when the test process dies
// before it, so that a crashed or killed test leaves no server or program behind.
void die_with_parent(pid_t parent, int signal);

// The bytes of the file at `path`; empty when it cannot be read.
std::string read_file(const std::string& path);

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Lets every user read the folder and its files (for a program run as another user).
  void share() const;
  // path() + "/" + name
  std::string file(const std::string& name) const;
  // Writes `bytes` to path() + "/" + name (creating it) and returns the full path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// The whole screen, or a part of it, read back as 0xRRGGBB pixels.
struct Capture {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // row by row
  // The pixel at screen position (sx, sy), which must lie inside the capture.
  uint32_t at(int sx, int sy) const {
    return pixels[static_cast<size_t>(sy - y) * width + (sx - x)];
  }
};

// The pixels of a PNG file; nothing when it cannot be read.
std::optional<Capture> read_png(const std::string& path);

// An Xvfb of the test's own on a free display number, with one Xlib
// connection for the test. Killed and cleaned up by the destructor. The
// programs started on it share one runtime folder (XDG_RUNTIME_DIR) made for
// this server alone, so that the claims of one test's programs (the instance
// test) never meet another's, even one given the same display number later.
class XServer {
 public:
  explicit XServer(int width = 1024, int height = 768, int depth = 24);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N", to hand to a program as DISPLAY.
  const std::string& display_name() const { return name_; }
  const std::string& runtime_dir() const { return runtime_.path(); }
  _XDisplay* display() const { return display_; }
  WindowId root() const;
  int width() const { return width_; }
  int height() const { return height_; }

  // A mapped top-level window with WM_NAME and, unless told otherwise,
  // _NET_WM_NAME (UTF-8) set to `caption`.
  WindowId create_window(const std::string& caption, int width = 200, int height = 100, int x = 0,
                         int y = 0, bool net_wm_name = true);
  void destroy_window(WindowId window);
  // Asks the window's client to close it (WM_DELETE_WINDOW), as a window manager does.
  void close_window(WindowId window);
  void resize_window(WindowId window, int width, int height);

  // Mapped top-level windows (children and, under a reparenting manager,
  // grandchildren of the root) whose caption is `caption`.
  std::vector<WindowId> find_windows(const std::string& caption);
  // The caption of `window` (_NET_WM_NAME, else WM_NAME); empty when none.
  std::string caption(WindowId window);
  // Position and size of `window` relative to the root.
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Geometry geometry(WindowId window);

  // Starts counting windows that any client creates or maps directly on the root.
  void watch_root();
  // How many windows were created / mapped on the root since watch_root().
  int created_windows();
  int mapped_windows();

  // Divides the screen into monitors (XRandR's user-defined monitors, through
  // the xrandr program); the first of `monitors` is the primary one.
  struct Monitor {
    int x = 0, y = 0, width = 0, height = 0;
  };
  void set_monitors(const std::vector<Monitor>& monitors);

  // Screen read-back (XGetImage of the root).
  Capture capture(int x, int y, int width, int height);
  Capture capture() { return capture(0, 0, width_, height_); }
  uint32_t pixel(int x, int y);

  // The root window's background: pattern(x, y) gives 0xRRGGBB for every pixel.
  void set_root_pattern(const std::function<uint32_t(int, int)>& pattern);
  // A pixmap of the screen's depth holding the pattern; freed with the server.
  unsigned long make_pixmap(int width, int height,
                            const std::function<uint32_t(int, int)>& pattern);
  // Sets a property of one 32-bit id (a pixmap, a window) on `window`.
  void set_id_property(WindowId window, const std::string& name, const std::string& type,
                       unsigned long id);

  // Input through XTEST, which GTK sees as real input.
  void key(const std::string& keysym_name);  // press and release, e.g. "a", "Escape"
  void click(int button = 1);                // press and release
  void button(int button, bool press);
  void move_pointer(int x, int y);

  // True when the cursor image shown now has no opaque pixel.
  bool cursor_hidden();
  // The hot spot of the cursor shown now when it is 32 x 32 (the program's own
  // pointers are), else (-1, -1).
  std::pair<int, int> cursor_hot_spot();

  // Polls `done` (flushing first) every few milliseconds until it is true or
  // `seconds` have passed; returns its last value.
  bool wait_until(const std::function<bool()>& done, double seconds = 5.0);

 private:
  void open_display();
  void drain_events();

  int width_ = 0;
  int height_ = 0;
  pid_t pid_ = -1;
  std::string name_;
  TempDir runtime_;
  _XDisplay* display_ = nullptr;
  int created_ = 0;
  int mapped_ = 0;
};

// A forked child: whether it still runs, its exit status, and ending it.
class ChildProcess {
 public:
  // Ending sends SIGTERM, then SIGKILL after `grace` seconds.
  explicit ChildProcess(double grace) : grace_(grace) {}
  ~ChildProcess() { end(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Takes on `pid`, just forked (-1 when the fork failed), ending the one before.
  void adopt(pid_t pid);
  bool running();
  // The exit status (128 + signal when killed by a signal), or nothing when
  // it did not end within `seconds` (it is then ended).
  std::optional<int> wait_for_exit(double seconds);
  void end();
  void signal(int signal);
  // The process id while it runs; -1 before start and after it ended.
  pid_t pid() const { return pid_; }

 private:
  double grace_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A private copy of the program in a temporary folder of its own, so that it
// reads and writes its own Tolvi.ini there.
class Program {
 public:
  // A copy of `source` (the program as built, or a variant of it).
  explicit Program(const std::string& source = TOLVI_BINARY);
  ~Program();  // kills the process when it still runs
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const std::string& folder() const { return dir_.path(); }
  const std::string& binary() const { return binary_; }
  // Lets every user run the copy and read its settings file.
  void share() const { dir_.share(); }
  std::string ini_path() const { return dir_.file("Tolvi.ini"); }

  // Writes Tolvi.ini: section "Section" with the pairs in order (UTF-8).
  void write_ini(const std::vector<std::pair<std::string, std::string>>& pairs);
  // Writes Tolvi.ini with exactly these bytes.
  void write_ini_bytes(const std::string& bytes);
  // The current Tolvi.ini bytes; empty when there is none.
  std::string read_ini() const;
  // The value of `key` in Tolvi.ini, without the spaces before it; "(missing)" when
  // the file has no such key.
  std::string ini_value(const std::string& key) const;

  // Starts the program with these arguments; DISPLAY is `display`, or unset
  // when it is empty. Standard error goes to a file read by stderr_text().
  void start(const std::vector<std::string>& args, const std::string& display);
  // An environment variable for the next start.
  void set_environment(const std::string& name, const std::string& value);
  bool running();
  // Sends `signal` to the running program.
  void signal(int signal);
  // The exit status (128 + signal when killed by a signal), or nothing when
  // it did not end within `seconds` (it is then killed).
  std::optional<int> wait_for_exit(double seconds = 5.0);
  void kill();
  std::string stderr_text() const;
  // The process id while it runs; -1 before start and after it ended.
  pid_t pid() const { return process_.pid(); }

 private:
  TempDir dir_;
  std::string binary_;
  ChildProcess process_{2.0};
  std::vector<std::pair<std::string, std::string>> environment_;
};

// The processes whose parent is `parent` now.
std::vector<pid_t> child_processes(pid_t parent);

}  // namespace tolvi::e2e
