// The real xscreensaver daemon on a test's X server, run as an unprivileged
// user (it refuses to start its programs as root) with a throw-away home
// holding its settings: one program, no lock, no fade, no splash.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "harness.h"

namespace tolvi::e2e {

// A process of the program started by the daemon, and the window it was given.
struct HostedProcess {
  pid_t pid = 0;
  WindowId window = 0;
};

class ScreenSaverDaemon {
 public:
  // `program_line` is the one entry of its programs list (a shell command).
  ScreenSaverDaemon(XServer& x, const std::string& program_line);
  ~ScreenSaverDaemon();
  ScreenSaverDaemon(const ScreenSaverDaemon&) = delete;
  ScreenSaverDaemon& operator=(const ScreenSaverDaemon&) = delete;

  // True once the daemon answers commands (within `seconds`).
  bool wait_ready(double seconds);
  // Runs xscreensaver-command with this argument ("-activate", "-deactivate");
  // returns its exit status.
  int command(const std::string& argument);
  // The daemon's log, for a failing test's message.
  std::string log() const;

 private:
  XServer& x_;
  TempDir home_;
  pid_t pid_ = -1;
};

// The live (not ended, not zombie) processes running `binary`, with the
// window each was given in XSCREENSAVER_WINDOW (0 while a process is still
// starting the program: its environment cannot be read yet).
std::vector<HostedProcess> processes_of(const std::string& binary);

}  // namespace tolvi::e2e
