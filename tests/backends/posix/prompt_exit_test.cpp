// Ending at once: with the status given, every descriptor of the process closed
// as it ends (none held open by what gives its memory back afterwards), and
// nothing it started left running.
#include "backends/posix/prompt_exit.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace tolvi {
namespace {

constexpr auto kLeftoverWait = std::chrono::seconds(10);

// Reaps every child left (this process is their reaper); false if one is still
// there after kLeftoverWait.
bool no_children_left() {
  const auto give_up = std::chrono::steady_clock::now() + kLeftoverWait;
  while (std::chrono::steady_clock::now() < give_up) {
    const pid_t reaped = waitpid(-1, nullptr, WNOHANG);
    if (reaped < 0 && errno == ECHILD) return true;
    if (reaped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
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
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  // Closed by the time the process is gone: no waiting for the write end to go.
  pollfd end{fds[0], POLLIN, 0};
  EXPECT_EQ(poll(&end, 1, 0), 1);
  char byte = 0;
  EXPECT_EQ(read(fds[0], &byte, 1), 0);
  close(fds[0]);
  EXPECT_TRUE(no_children_left());
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
}  // namespace tolvi
