// A process group of a test's own (a compositor and what it starts: its bar,
// XWayland, its helpers, the clients the test runs in it), ended as a whole:
// SIGTERM to the group, SIGKILL after a grace time. A keeper process, started
// with the group, kills the group when the test's process dies first (a crash,
// a timeout's kill, a kill of the test's whole process group): a child that
// changed its user has lost its parent-death signal, so nothing else would end
// it.
//
// Typical use:
//   ProcessGroup group(2.0);
//   const pid_t pid = group.fork_leader();
//   if (pid == 0) { /* child: exec the compositor */ }
//   const pid_t client = group.fork_member();  // joins the group
#pragma once

#include <sys/types.h>

#include <chrono>

namespace tolvi::e2e {

class ProcessGroup {
 public:
  explicit ProcessGroup(double grace) : grace_(grace) {}
  ~ProcessGroup() { end(); }
  ProcessGroup(const ProcessGroup&) = delete;
  ProcessGroup& operator=(const ProcessGroup&) = delete;

  // Forks the group's leader: 0 in the child, which heads a new group; its pid
  // (-1 when the fork failed) in the parent, which starts the keeper.
  pid_t fork_leader();
  // Forks a process into the group (a plain child once the group has ended).
  pid_t fork_member();
  pid_t leader() const { return leader_; }
  // Whether the leader still runs (it is reaped once it ended).
  bool leader_running();
  // Ends every process of the group and the keeper.
  void end();

 private:
  void start_keeper();
  void reap_until(std::chrono::steady_clock::time_point deadline, bool or_leader_gone);

  double grace_;
  pid_t leader_ = -1;
  bool leader_reaped_ = true;
  pid_t keeper_ = -1;
  int keeper_fd_ = -1;
};

}  // namespace tolvi::e2e
