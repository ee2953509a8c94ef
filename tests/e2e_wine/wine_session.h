// End-to-end tests of tolvi.scr under Wine: one X server and one Wine prefix,
// with its server kept running, for the whole test program (a window lives in
// the Wine server's desktop, so two X servers under one Wine server would see
// each other's windows, and a cold Wine start costs a second).
//
// Programs run with LANG=ja_JP.UTF-8, so the ANSI code page is 932, as on the
// Japanese systems the saver is made for.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "../e2e/harness.h"

namespace tolvi::e2e {

inline constexpr int kWineScreenWidth = 800;
inline constexpr int kWineScreenHeight = 600;

// The X server of the session (made by the test environment).
XServer& wine_x();

// The Windows form of a POSIX path (Wine's Z: drive).
std::string windows_path(const std::string& posix_path);

// `utf8` in code page 932, as a Japanese Windows writes its settings files
// (the test fails when it cannot be).
std::string to_cp932(const std::string& utf8);

// A Windows program started under Wine, with pipes to its standard input and output.
class WineProcess {
 public:
  WineProcess() = default;
  ~WineProcess();  // kills the process when it still runs
  WineProcess(const WineProcess&) = delete;
  WineProcess& operator=(const WineProcess&) = delete;

  void start(const std::string& program, const std::vector<std::string>& args);
  bool running();
  // The exit status, or nothing when it did not end within `seconds` (it is then killed).
  std::optional<int> wait_for_exit(double seconds);
  void kill();
  // Writes a line to its standard input.
  void send(const std::string& line);
  // The next line of its standard output, without the line break; nothing after `seconds`.
  std::optional<std::string> read_line(double seconds);

 private:
  ChildProcess process_{0.0};  // killed at once
  int to_child_ = -1;
  int from_child_ = -1;
  std::string pending_;
};

// A private copy of tolvi.scr in a folder of its own, beside its own Tolvi.ini.
class WineTolvi {
 public:
  WineTolvi();
  const std::string& folder() const { return dir_.path(); }
  void write_ini_bytes(const std::string& bytes) const { dir_.write("Tolvi.ini", bytes); }
  void start(const std::vector<std::string>& args) { process_.start(scr_, args); }
  // Started inside a Wine virtual desktop `desktop` ("NAME,WxH"), whose size a program
  // may change as a display mode (the process is then the desktop's).
  void start_in_desktop(const std::string& desktop, std::vector<std::string> args) {
    args.insert(args.begin(), {"/desktop=" + desktop, windows_path(scr_)});
    process_.start("explorer", args);
  }
  WineProcess& process() { return process_; }

 private:
  TempDir dir_;
  std::string scr_;
  WineProcess process_;
};

// The small host window program of the preview tests.
std::string preview_host_program();

// Live processes (not dead ones waiting to be reaped) whose command line holds `a`
// and `b`.
std::vector<int> processes_with(const std::string& a, const std::string& b);

// A /proc file's bytes; what was read so far when its process goes away meanwhile.
std::string proc_text(const std::string& path);
// The decoder processes a tolvi.scr of this folder started.
std::vector<int> decoders_of(const WineTolvi& tolvi);

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// An X server and a Wine prefix of a test's own (`prefix` a folder name beside the
// session's prefix), for settings the session's cannot have: the registry values
// `settings` ("KEY /v NAME [/t TYPE] /d DATA", as `reg add` takes them) are set and
// the prefix's desktop started afresh to read them (and the X server's `monitors`, when
// given, set before). The session's are set aside
// meanwhile; programs started in the object's life run here.
class PrivateWine {
 public:
  PrivateWine(int width, int height, const std::string& prefix,
              const std::vector<std::string>& settings,
              const std::vector<XServer::Monitor>& monitors = {});
  ~PrivateWine();
  PrivateWine(const PrivateWine&) = delete;
  PrivateWine& operator=(const PrivateWine&) = delete;
  XServer& x() { return x_; }
  bool ready() const { return ready_; }

 private:
  XServer x_;
  std::string prefix_;
  ScopedVariable display_;
  ScopedVariable wine_prefix_;
  bool ready_ = false;
};

}  // namespace tolvi::e2e
