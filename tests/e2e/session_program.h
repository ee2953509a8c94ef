// A copy of the program (harness.h's Program) started through a sway session
// with these arguments, as the session's user, as a desktop starts it; its exit
// status and standard error read back.
//
// Typical use:
//   tolvi::e2e::SwaySession sway({.xwayland = true, .input = true});
//   tolvi::e2e::Program tolvi;
//   tolvi::e2e::SessionProgram dialog(sway, tolvi, {"/c"});
//   sway.wait_until([&] { return sway.find_window("Tolviの設定").has_value(); });
//   EXPECT_EQ(dialog.wait_for_exit(5.0), 0);
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "sway_session.h"

namespace tolvi::e2e {

class SessionProgram {
 public:
  // `unset_display`: the program gets no DISPLAY (a Wayland session without
  // XWayland). `environment` is added to the session's.
  SessionProgram(SwaySession& session, Program& program, const std::vector<std::string>& args,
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
