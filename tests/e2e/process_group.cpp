#include "process_group.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace tolvi::e2e {

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(5);
constexpr int kMaxInheritedFd = 1024;

// Whether a live process (not a zombie) is in `group`.
bool group_alive(pid_t group) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    // pid (command) state ppid pgrp ...: the command may hold blanks and parentheses.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0, pgrp = 0;
    if (rest >> state >> parent >> pgrp && pgrp == group && state != 'Z' && state != 'X')
      return true;
  }
  return false;
}

// The keeper's life: wait for the test's end of the pipe to close (this
// process ended or died), then kill the group. It heads a group of its own, so
// that a signal to the test's whole group (a job stopped with kill -- -PGID, a
// Ctrl-C) ends the test but not the keeper.
[[noreturn]] void keep(pid_t group, int fd) {
  setpgid(0, 0);
  signal(SIGINT, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  for (int other = 3; other < kMaxInheritedFd; ++other)
    if (other != fd) close(other);
  char byte = 0;
  while (read(fd, &byte, 1) < 0 && errno == EINTR) {
  }
  ::kill(-group, SIGKILL);
  _exit(0);
}

}  // namespace

pid_t ProcessGroup::fork_leader() {
  end();
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    return 0;
  }
  if (pid < 0) return pid;
  setpgid(pid, pid);  // both sides, so that it holds before either goes on
  leader_ = pid;
  leader_reaped_ = false;
  start_keeper();
  return pid;
}

void ProcessGroup::start_keeper() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t keeper = fork();
  if (keeper == 0) {
    close(fds[1]);
    keep(leader_, fds[0]);
  }
  close(fds[0]);
  if (keeper < 0) {
    close(fds[1]);
    return;
  }
  setpgid(keeper, keeper);  // both sides, as for the leader
  keeper_ = keeper;
  keeper_fd_ = fds[1];
}

pid_t ProcessGroup::fork_member() {
  const pid_t group = leader_;
  const pid_t pid = fork();
  if (pid == 0 && group > 0) setpgid(0, group);
  if (pid > 0 && group > 0) setpgid(pid, group);
  return pid;
}

bool ProcessGroup::leader_running() {
  if (leader_ <= 0 || leader_reaped_) return false;
  if (waitpid(leader_, nullptr, WNOHANG) != leader_) return true;
  leader_reaped_ = true;
  return false;
}

// Reaps the members whose parent is this process (or the group would never
// look empty) until none is left (or, with `or_leader_gone`, the leader has
// gone) or `deadline` has passed.
void ProcessGroup::reap_until(std::chrono::steady_clock::time_point deadline, bool or_leader_gone) {
  while (std::chrono::steady_clock::now() < deadline) {
    const bool leader = leader_running();
    while (waitpid(-leader_, nullptr, WNOHANG) > 0) {
    }
    if (!group_alive(leader_) || (or_leader_gone && !leader)) return;
    std::this_thread::sleep_for(kPollStep);
  }
}

void ProcessGroup::end() {
  if (leader_ <= 0) return;
  // The leader (the compositor) is given the grace time; what is left of the
  // group once it has gone is killed at once: children it forked keep its
  // blocked signals (SIGTERM among them) and would otherwise sit out the grace.
  const auto grace = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(grace_));
  ::kill(-leader_, SIGTERM);
  reap_until(std::chrono::steady_clock::now() + grace, true);
  ::kill(-leader_, SIGKILL);
  if (!leader_reaped_) waitpid(leader_, nullptr, 0);
  reap_until(std::chrono::steady_clock::now() + grace, false);
  leader_reaped_ = true;
  if (keeper_fd_ >= 0) close(keeper_fd_);
  if (keeper_ > 0) waitpid(keeper_, nullptr, 0);
  keeper_fd_ = -1;
  keeper_ = -1;
  leader_ = -1;
}

}  // namespace tolvi::e2e
