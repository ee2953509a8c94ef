// Ending at once: with the status given, every descriptor of the process closed
// as it ends (none held open by what gives its memory back afterwards), and
// nothing it started left running; the host's SIGTERM and SIGINT end it the same way.
#include "backends/posix/prompt_exit.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "backends/posix/termination.h"

namespace tolvi {
namespace {

constexpr auto kLeftoverWait = std::chrono::seconds(10);

// Reaps every child left (this process is their reaper): how many there were,
// or -1 if one is still there after kLeftoverWait.
int reap_leftovers() {
  const auto give_up = std::chrono::steady_clock::now() + kLeftoverWait;
  int reaped_count = 0;
  while (std::chrono::steady_clock::now() < give_up) {
    const pid_t reaped = waitpid(-1, nullptr, WNOHANG);
    if (reaped < 0 && errno == ECHILD) return reaped_count;
    if (reaped > 0) ++reaped_count;
    if (reaped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
}

// The process's end as seen from here once it is reaped: its exit status (-1
// unless it exited), whether the pipe's write end it held was closed by then.
struct Ending {
  int status = -1;
  bool closed = false;
};

Ending reap_ending(pid_t pid, int read_end) {
  Ending ending;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return ending;
  if (WIFEXITED(status)) ending.status = WEXITSTATUS(status);
  pollfd end{read_end, POLLIN, 0};
  char byte = 0;
  ending.closed = poll(&end, 1, 0) == 1 && read(read_end, &byte, 1) == 0;
  return ending;
}

TEST(PromptExit, EndsWithItsStatusItsDescriptorsClosedAndLeavesNothingRunning) {
  // Whatever the ending process leaves behind comes back here to be reaped.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    exit_promptly(7);
  }
  close(fds[1]);
  const Ending ending = reap_ending(pid, fds[0]);
  EXPECT_EQ(ending.status, 7);
  // Closed by the time the process is gone: no waiting for the write end to go.
  EXPECT_TRUE(ending.closed);
  close(fds[0]);
  EXPECT_GE(reap_leftovers(), 0);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// A process that ends quietly on termination, with a second thread running and
// the signal taken by either thread, tells it is ready on `ready` and waits.
[[noreturn]] void await_termination(int ready, bool on_second_thread) {
  end_quietly_on_termination();
  std::thread([] {
    for (;;) pause();
  }).detach();
  if (on_second_thread) {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  }
  const char byte = 1;
  (void)!write(ready, &byte, 1);
  for (;;) pause();
}

TEST(PromptExit, TerminationEndsAsPromptlyWhicheverThreadTakesTheSignal) {
  struct Case {
    int signal;
    bool on_second_thread;
  };
  for (const Case c : {Case{SIGTERM, false}, Case{SIGTERM, true}, Case{SIGINT, true}}) {
    SCOPED_TRACE(testing::Message()
                 << "signal " << c.signal << " second thread " << c.on_second_thread);
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      await_termination(fds[1], c.on_second_thread);
    }
    close(fds[1]);
    char byte = 0;
    ASSERT_EQ(read(fds[0], &byte, 1), 1);
    kill(pid, c.signal);
    const Ending ending = reap_ending(pid, fds[0]);
    close(fds[0]);
    EXPECT_EQ(ending.status, 0);
    EXPECT_TRUE(ending.closed);
    // The one child it left is the helper that gave its memory back after it.
    EXPECT_EQ(reap_leftovers(), 1);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
}

}  // namespace
}  // namespace tolvi
