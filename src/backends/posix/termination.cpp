#include "backends/posix/termination.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace tolvi {

namespace {

constexpr int kEndStatus = 0;

void end_now(int) {
  _exit(kEndStatus);  // async-signal-safe
}

}  // namespace

void end_quietly_on_termination() {
  struct sigaction action {};
  action.sa_handler = end_now;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT}) sigaction(signal, &action, nullptr);
}

}  // namespace tolvi
