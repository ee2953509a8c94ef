// A headless sway desktop of the test's own, with XWayland, standing in for a
// Wayland desktop: its own runtime folder, run as an unprivileged user (sway
// refuses root), programs started through the session (`swaymsg exec`) so that
// they see its environment (WAYLAND_DISPLAY and DISPLAY both set) as on a
// desktop. Input: a virtual pointer of the test's own and keys through wtype,
// with one virtual keyboard on the seat from the start (an X11 window under
// XWayland is given only a keyboard that was there when it mapped). The
// screen is read back through grim. Ended, with what it started, by the
// destructor.
//
// Typical use:
//   tolvi::e2e::SwayDesktop sway;
//   ASSERT_TRUE(sway.started()) << sway.log();
//   tolvi::e2e::Program tolvi;
//   tolvi::e2e::SessionProgram dialog(sway, tolvi, {"/c"});
//   sway.wait_until([&] { return sway.find_window("Tolviの設定").has_value(); });
//   sway.click(x, y);
//   EXPECT_EQ(dialog.wait_for_exit(5.0), 0);
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "process_group.h"

namespace tolvi::e2e {

class VirtualPointer;

// A window in sway's layout tree; its client area in layout pixels.
struct SwayWindow {
  std::string shell;  // "xdg_shell" (a Wayland client) or "xwayland"
  int x = 0, y = 0, width = 0, height = 0;
  pid_t pid = 0;
};

class SwayDesktop {
 public:
  explicit SwayDesktop(int width = 1280, int height = 720);
  ~SwayDesktop();
  SwayDesktop(const SwayDesktop&) = delete;
  SwayDesktop& operator=(const SwayDesktop&) = delete;

  // Whether sway started and answers; log() tells why not.
  bool started() const { return started_; }
  std::string log() const;
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& runtime_dir() const { return runtime_dir_; }
  // The Wayland socket's name in runtime_dir() ("wayland-1").
  const std::string& wayland_display() const { return wayland_display_; }
  // XWayland's display (":N"), as the session's programs see it; empty when none.
  const std::string& x_display() const { return x_display_; }
  // A folder the session's user may write, removed with the session.
  const TempDir& folder() const { return dir_; }

  // Runs the shell script at `path` through the session, as its user.
  bool exec_script(const std::string& path);
  // A sway command (swaymsg); true when sway says it succeeded.
  bool command(const std::string& sway_command);

  // Windows of the layout tree, floating ones included, whose title is `title`.
  std::vector<SwayWindow> find_windows(const std::string& title);
  std::optional<SwayWindow> find_window(const std::string& title);

  // The output read back (grim), as 0xRRGGBB pixels.
  Capture capture();

  // Input. key() takes an XKB key name ("a", "Escape", "Return").
  bool key(const std::string& name);
  void move_pointer(int x, int y);
  void click(int x, int y);

  // Polls `done` every few milliseconds until it is true or `seconds` have
  // passed; returns its last value.
  bool wait_until(const std::function<bool()>& done, double seconds = 5.0);

 private:
  bool wait_for_sockets();
  std::string probe_environment(const std::string& name);
  std::string run_tool(const std::vector<std::string>& args);

  int width_;
  int height_;
  TempDir dir_;
  std::string runtime_dir_;
  std::string ipc_socket_;
  std::string wayland_display_;
  std::string x_display_;
  // sway with XWayland and the keyboard kept on the seat.
  ProcessGroup sway_{2.0};
  ChildProcess keyboard_{0.5};
  std::unique_ptr<VirtualPointer> pointer_;
  bool started_ = false;
  int scripts_ = 0;
};

// A copy of the program (harness.h's Program) started through the session with
// these arguments, as its user; its exit status and standard error read back.
class SessionProgram {
 public:
  // `unset_display`: the program gets no DISPLAY (a Wayland session without
  // XWayland). `environment` is added to the session's.
  SessionProgram(SwayDesktop& session, Program& program, const std::vector<std::string>& args,
                 bool unset_display = false,
                 const std::vector<std::pair<std::string, std::string>>& environment = {});
  ~SessionProgram();
  SessionProgram(const SessionProgram&) = delete;
  SessionProgram& operator=(const SessionProgram&) = delete;

  // Whether the session started it.
  bool started() const { return started_; }
  // The process id once it runs; -1 before.
  pid_t pid() const;
  bool running() const;
  // The exit status (128 + signal when killed by one), or nothing when it did
  // not end within `seconds` (it is then killed).
  std::optional<int> wait_for_exit(double seconds = 5.0);
  void kill();
  std::string stderr_text() const;

 private:
  std::optional<int> status() const;

  TempDir dir_;
  bool started_ = false;
};

}  // namespace tolvi::e2e
