#include "backends/posix/prompt_exit.h"

#include <linux/futex.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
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
// How long the process waits for the helper to let go of its descriptors: one
// that has not come by then (a machine too busy to run it) closes them later.
constexpr long kReadyWaitNs = 50'000'000;

// Descriptors below this are closed one by one where the kernel closes no range.
constexpr long kMostDescriptors = 65536;
long descriptor_limit = 1024;
// Set by the helper once it holds no descriptor and dies with the process.
std::atomic<int> helper_ready{0};
// Set by the first call: a second one (a signal's handler, on this thread or
// another) must not start a helper on the same stack.
std::atomic<int> ending{0};

__attribute__((no_sanitize("address", "undefined"))) int hold_memory(void* parent_pid) {
  const auto parent = static_cast<long>(reinterpret_cast<std::intptr_t>(parent_pid));
  // Its copies of the descriptors would keep the display connection open past the
  // process's end.
  if (syscall(SYS_close_range, 0U, ~0U, 0U) != 0) {
    for (long fd = 0; fd < descriptor_limit; ++fd) syscall(SYS_close, fd);
  }
  syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0L, 0L, 0L);
  helper_ready.store(1);
  syscall(SYS_futex, &helper_ready, FUTEX_WAKE, 1, nullptr, nullptr, 0);
  // Ended already, before the death signal was asked for: the memory goes now.
  if (syscall(SYS_getppid) != parent) syscall(SYS_exit, 0);
  for (;;) syscall(SYS_pause);
}

// Waits until the helper is ready or kReadyWaitNs have passed.
void wait_for_helper() {
  timespec now{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  end.tv_nsec += kReadyWaitNs;
  if (end.tv_nsec >= 1'000'000'000) {
    end.tv_sec += 1;
    end.tv_nsec -= 1'000'000'000;
  }
  while (helper_ready.load() == 0) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec left{end.tv_sec - now.tv_sec, end.tv_nsec - now.tv_nsec};
    if (left.tv_nsec < 0) {
      left.tv_sec -= 1;
      left.tv_nsec += 1'000'000'000;
    }
    if (left.tv_sec < 0) return;
    syscall(SYS_futex, &helper_ready, FUTEX_WAIT, 0, &left, nullptr, 0);
  }
}

}  // namespace

void exit_promptly(int status) {
  if (ending.exchange(1) != 0) _exit(status);
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
    descriptor_limit = std::min(static_cast<long>(files.rlim_cur), kMostDescriptors);
  const auto parent = reinterpret_cast<void*>(static_cast<std::intptr_t>(getpid()));
  // Without a helper the process still ends, only later.
  if (clone(hold_memory, helper_stack + kHelperStackBytes, CLONE_VM | SIGCHLD, parent) > 0)
    wait_for_helper();
  _exit(status);
}

}  // namespace tolvi
