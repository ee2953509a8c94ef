#include "backends/posix/prompt_exit.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace tolvi {

namespace {

// The helper runs on a stack of its own in the shared memory, and makes system
// calls only: it shares the thread data of the caller too, so no library call
// that keeps state may run in it.
constexpr std::size_t kHelperStackBytes = 16 * 1024;
alignas(64) unsigned char helper_stack[kHelperStackBytes];

// Descriptors below this are closed one by one where the kernel closes no range.
constexpr long kMostDescriptors = 65536;
// Set by the first call: a second one (a signal's handler, on this thread or
// another) must not start a helper on the same stack.
std::atomic<int> ending{0};

__attribute__((no_sanitize("address", "undefined"))) int hold_memory(void* parent_pid) {
  const auto parent = static_cast<long>(reinterpret_cast<std::intptr_t>(parent_pid));
  syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0L, 0L, 0L);
  // Ended already, before the death signal was asked for: the memory goes now.
  if (syscall(SYS_getppid) != parent) syscall(SYS_exit, 0);
  for (;;) syscall(SYS_pause);
}

// Every descriptor of the process: the display connection closes now, and the
// helper, started after, holds none that would keep it open past the end.
void close_descriptors() {
  if (syscall(SYS_close_range, 0U, ~0U, 0U) == 0) return;
  long limit = 1024;
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
    limit = std::min(static_cast<long>(files.rlim_cur), kMostDescriptors);
  for (long fd = 0; fd < limit; ++fd) syscall(SYS_close, fd);
}

}  // namespace

void exit_promptly(int status) {
  if (ending.exchange(1) != 0) _exit(status);
  close_descriptors();
  const auto parent = reinterpret_cast<void*>(static_cast<std::intptr_t>(getpid()));
  // Nothing to wait for: the helper holds the memory from its start, whether it
  // runs before the process is gone or after. Without one the process still
  // ends, only later.
  clone(hold_memory, helper_stack + kHelperStackBytes, CLONE_VM | SIGCHLD, parent);
  _exit(status);
}

}  // namespace tolvi
