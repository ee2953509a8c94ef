/*
 * Starts a program inside a sway session through a generated shell script and follows it through
 * files. The shell is the program's parent, so the test cannot wait for it directly: the script
 * writes the process id and later the exit status into dir_, and the methods poll these two files.
 * The destructor kills a program that is still running.
 */
#include "session_program.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tolvi::e2e {

namespace fs = std::filesystem;

namespace {

constexpr double kStartSeconds = 10.0;
constexpr int kPollMs = 5;

// Inside single quotes only the quote itself is special, so it closes, adds an escaped quote and
// reopens: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void write_file(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  chmod(path.c_str(), mode);
}

}  // namespace

SessionProgram::SessionProgram(
    SwaySession& session, Program& program, const std::vector<std::string>& args,
    bool unset_display, const std::vector<std::pair<std::string, std::string>>& environment) {
  std::string script = "#!/bin/sh\n";
  if (unset_display) script += "unset DISPLAY\n";
  script += "export NO_AT_BRIDGE=1\n";
  for (const auto& [name, value] : environment)
    script += "export " + name + "=" + shell_quoted(value) + "\n";
  script += shell_quoted(program.binary());
  for (const auto& a : args) script += " " + shell_quoted(a);
  script += " </dev/null >/dev/null 2>" + shell_quoted(dir_.file("stderr.txt")) + " &\n";
  // Written under another name and then renamed, so a reader that finds the file finds it whole.
  // The status below goes the same way.
  script += "echo $! > " + dir_.file("pid.part") + "\nmv " + dir_.file("pid.part") + " " +
            dir_.file("pid") + "\n";
  // The shell's `wait` returns the program's status, or 128 plus the signal: 137 after SIGKILL.
  script += "wait $!\necho $? > " + dir_.file("status.part") + "\nmv " + dir_.file("status.part") +
            " " + dir_.file("status") + "\n";
  const std::string path = dir_.file("run.sh");
  write_file(path, script, 0755);
  // The script runs as the session's user, who must be able to create the files in this folder.
  SwaySession::hand_over(dir_.path());
  SwaySession::hand_over(program.folder());
  // The pid file shows that the script ran, not that the binary could be executed; a failure of
  // that kind arrives as status 127 or 126.
  started_ = session.exec("sh " + path) &&
             SwaySession::wait_until([&] { return fs::exists(dir_.file("pid")); }, kStartSeconds);
}

SessionProgram::~SessionProgram() {
  kill();
}

pid_t SessionProgram::pid() const {
  const std::string text = read_file(dir_.file("pid"));
  return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

std::optional<int> SessionProgram::status() const {
  const std::string text = read_file(dir_.file("status"));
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
    if (!started_) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  // A last look, for a status written during the final sleep.
  if (const std::optional<int> s = status()) return s;
  kill();
  return std::nullopt;
}

void SessionProgram::kill() {
  if (!running()) return;
  ::kill(pid(), SIGKILL);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // Waits for the script to record the end, since running() stays true until the status file
  // exists.
  while (!status() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
}

std::string SessionProgram::stderr_text() const {
  return read_file(dir_.file("stderr.txt"));
}

}  // namespace tolvi::e2e
