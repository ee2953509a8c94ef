// A headless sway session of the test's own, as a desktop runs one: sway as an
// unprivileged user (it refuses root) with its own XDG_RUNTIME_DIR, headless
// outputs of the sizes asked for side by side, optionally a bar, XWayland, and
// a keyboard and pointer on the seat from the start; programs started through
// the session (swaymsg exec) so they see its environment (WAYLAND_DISPLAY, and
// DISPLAY with XWayland). The screen is read with grim, keys are typed with
// wtype, the pointer is a virtual one of the test's own.
//
// Typical use:
//   tolvi::e2e::SwaySession sway({.outputs = {{640, 480}, {640, 480}}, .bar = true});
//   tolvi::e2e::Program tolvi;  // tolvi.share() before the session runs it
//   sway.exec(tolvi.binary() + " /s");
//   sway.wait_until([&] { return sway.capture("HEADLESS-1")->at(5, 5) == kBlue; });
//   sway.type("a");
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "process_group.h"
#include "virtual_pointer.h"

namespace tolvi::e2e {

// A window in sway's layout tree; its client area in layout pixels.
struct SwayWindow {
  std::string shell;  // "xdg_shell" (a Wayland client) or "xwayland"
  int x = 0, y = 0, width = 0, height = 0;
  pid_t pid = 0;
};

class SwaySession {
 public:
  struct OutputSize {
    int width = 0, height = 0;
  };
  struct Options {
    // The outputs HEADLESS-1, HEADLESS-2, ... from left to right, all at the top.
    std::vector<OutputSize> outputs = {{1280, 720}};
    bool bar = false;
    // XWayland from the start; the session's programs get its DISPLAY. Without,
    // the session has no XWayland at all.
    bool xwayland = false;
    // A keyboard and a pointer on the seat before any program starts, as on a
    // desktop (an X11 window is given only a keyboard that was there when it
    // mapped); without, the seat has neither until a test makes one.
    bool input = false;
  };
  explicit SwaySession(const Options& options);
  ~SwaySession();
  SwaySession(const SwaySession&) = delete;
  SwaySession& operator=(const SwaySession&) = delete;

  // False when sway did not come up (its log says why).
  bool ready() const { return ready_; }
  std::string log() const;
  // The user the session runs as, and a path handed over to it.
  static const char* user();
  static void hand_over(const std::string& path);
  const OutputSize& output_size(std::size_t index = 0) const { return outputs_.at(index); }

  // Runs swaymsg with these arguments; returns its standard output, or nothing
  // when it failed (a sway command that failed included).
  std::optional<std::string> swaymsg(const std::vector<std::string>& args);
  // Starts a shell command through the session.
  bool exec(const std::string& command);
  // A new headless output of this size right of the others; its name.
  std::optional<std::string> add_output(OutputSize size);
  // The windows of the layout tree, floating ones included, titled `title`.
  std::vector<SwayWindow> find_windows(const std::string& title);
  std::optional<SwayWindow> find_window(const std::string& title);

  // Runs a Wayland client of the session as its user and waits for it (at most
  // `seconds`, then it is killed); its exit status.
  int run(const std::vector<std::string>& args, double seconds = 10.0);
  // Starts one without waiting; its standard input from `in_fd` when one is given.
  pid_t start(const std::vector<std::string>& args, int in_fd = -1);

  // The output's pixels, read with grim; nothing when it failed.
  std::optional<Capture> capture(const std::string& output = "HEADLESS-1");
  // Types `text` on a new virtual keyboard; `delay_ms` after making it.
  int type(const std::string& text, int delay_ms = 0) {
    return run(typing_command(text, delay_ms));
  }
  static std::vector<std::string> typing_command(const std::string& text, int delay_ms);
  // Presses and releases the key of this XKB name ("a", "Escape").
  int key(const std::string& name) { return run({"wtype", "-k", name}); }
  // A new virtual pointer over the outputs there are now.
  std::unique_ptr<VirtualPointer> make_pointer() const;
  // A click with the session's pointer (made now when there is none yet).
  void click(int x, int y);

  // The compositor's socket, for a client of this process (WAYLAND_DISPLAY).
  std::string socket_path() const { return runtime_.file("wayland-1"); }
  // A folder the session's user may write in, removed with the session.
  const TempDir& shared() const { return shared_; }

  // Polls `done` every few milliseconds until it holds or `seconds` pass.
  static bool wait_until(const std::function<bool()>& done, double seconds = 5.0);

 private:
  std::vector<std::string> client_environment() const;
  bool wait_for_sockets();
  bool start_input();
  std::string probe_display();

  TempDir home_;
  TempDir runtime_;
  TempDir shared_;
  // sway, its bar and XWayland, and the clients run here; ended before the
  // folders go.
  ProcessGroup group_{3.0};
  bool ready_ = false;
  std::string swaysock_;
  std::string x_display_;
  std::vector<OutputSize> outputs_;
  std::unique_ptr<VirtualPointer> pointer_;
};

// What the sessions of compositors without the layer shell share: a home and
// an XDG_RUNTIME_DIR of their own handed to the session's user, the
// compositor's log in the home, and one group for the compositor, what it
// starts and its clients.
class DesktopSession {
 public:
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  bool ready() const { return ready_; }
  std::string log() const;
  // Starts a client of it as the session's user, standard error into `err_path`.
  pid_t start(const std::vector<std::string>& args, const std::string& err_path);
  // Runs a client as start() does and waits for it (at most `seconds`, then it
  // is killed); its exit status.
  int run(const std::vector<std::string>& args, double seconds = 10.0);

 protected:
  explicit DesktopSession(std::string log_name);
  // Starts the compositor as the session's user, its output into the log;
  // through `outside` (a command run as root, which runs the rest) when given.
  pid_t start_compositor(const std::vector<std::string>& args,
                         const std::vector<std::string>& environment,
                         const std::vector<std::string>& outside = {});

  TempDir home_;
  TempDir runtime_;
  ProcessGroup group_{3.0};
  bool ready_ = false;
  // The compositor's socket in the runtime folder, for its clients' WAYLAND_DISPLAY.
  std::string socket_ = "wayland-1";

 private:
  std::string log_name_;
};

// Weston 10 on a test's X server (its X11 back end, pixman), as the session's
// user with its own XDG_RUNTIME_DIR: a compositor without the layer shell.
// Input goes in through the X server (xdotool), the screen is read back there.
class WestonSession : public DesktopSession {
 public:
  WestonSession(const std::string& x_display, int width, int height);
};

// Mutter 43 (GNOME's compositor) nested in a window on a test's X server, under
// a D-Bus session of its own, as the session's user with its own
// XDG_RUNTIME_DIR: the other compositor without the layer shell. Input goes in
// through the X server (xdotool), the screen is read back there.
// Its one monitor has a mode of `width` x `height` pixels; at a `scale` other
// than 1 (fractional ones with the experimental 'scale-monitor-framebuffer'
// turned on, as GNOME's fractional scaling does) its window on the X server is
// the monitor's size in surface units, what the monitor shows scaled down to it.
class MutterSession : public DesktopSession {
 public:
  MutterSession(const std::string& x_display, int width, int height, double scale = 1.0);
};

// GNOME Shell 43 headless (a virtual monitor, no input devices of its own), under D-Bus
// session and system buses of its own, as the session's user with its own
// XDG_RUNTIME_DIR. It is ready once its overview is open, as on a desktop's
// login. On a busy machine its start sometimes stops for good, its log silent
// before it says it started: that start is ended and the shell started once more
// (standard error says so, with the log's last lines and the shell's processes).
// At a `scale` other than 1 (fractional ones with the experimental
// 'scale-monitor-framebuffer' turned on, as GNOME's fractional scaling does) its
// monitor of `width` x `height` pixels is set to it once the shell has started.
// Its screen is read back at its pixels and keys go in through the shell's and
// Mutter's own D-Bus services (the screenshot tool's name taken, a remote-desktop
// session).
class GnomeShellSession : public DesktopSession {
 public:
  GnomeShellSession(int width, int height, double scale = 1.0);
  bool overview_open();
  // Closes the overview, as a user does to reach the desktop; false when it stays.
  bool close_overview();
  int restarts() const { return restarts_; }
  std::optional<Capture> capture();
  // A keyboard on the seat from now on, as a desktop has (a key typed with key()
  // comes from a device of its own, which a client sees only as it appears);
  // false when it could not be made.
  bool add_keyboard();
  // Presses and releases the key of this Linux key code; false when it failed.
  bool key(unsigned code);

 private:
  enum class Start { kStarted, kStalled, kFailed };
  void start_shell(int width, int height);
  Start wait_for_start();
  void report_stall();
  bool apply_scale(int width, int height);
  // Runs a command as the session's user on its session bus; its exit status.
  int run_on_bus(const std::string& command);

  double scale_;
  int restarts_ = 0;
};

// Cage 0.1 (a kiosk compositor: no layer shell, no viewporter, every window
// spread over all its outputs and only the newest shown) on a test's X server
// through its X11 back end (pixman), `outputs` windows of 1024 x 768, as the
// session's user with its own XDG_RUNTIME_DIR, its application a long sleep;
// in a /tmp and network of its own (bubblewrap), so that its XWayland takes
// none of the machine's X display numbers.
// Input goes in through the X server (xdotool); the outputs X11-1, X11-2, ...
// are read back one at a time with grim, the cursor included.
class CageSession : public DesktopSession {
 public:
  static constexpr int kOutputWidth = 1024, kOutputHeight = 768;
  CageSession(const std::string& x_display, int outputs);
  std::optional<Capture> capture(const std::string& output);
};

// The live processes running `binary`, by process id.
std::vector<pid_t> processes_running(const std::string& binary);

}  // namespace tolvi::e2e
