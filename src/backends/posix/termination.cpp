#include "backends/posix/termination.h"

#include <signal.h>

#include <initializer_list>

#include "backends/posix/prompt_exit.h"

namespace tolvi {

namespace {

constexpr int kEndStatus = 0;

// The host waits for the process to be gone before it shows the screen again:
// it ends as promptly as on a key (system calls only, async-signal-safe).
void end_now(int) {
  exit_promptly(kEndStatus);
}

}  // namespace

void end_quietly_on_termination() {
  struct sigaction action {};
  action.sa_handler = end_now;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT}) sigaddset(&action.sa_mask, signal);
  for (const int signal : {SIGTERM, SIGINT}) sigaction(signal, &action, nullptr);
}

}  // namespace tolvi
