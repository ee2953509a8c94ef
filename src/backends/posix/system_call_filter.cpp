#include "backends/posix/system_call_filter.h"

#include <seccomp.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace tolvi {

namespace {

// Reading what is open, memory, signals and time: glibc, malloc, GLib and the picture
// libraries need these while decoding.
constexpr int kAllowed[] = {
    SCMP_SYS(read),
    SCMP_SYS(readv),
    SCMP_SYS(pread64),
    SCMP_SYS(lseek),
    SCMP_SYS(close),
    SCMP_SYS(fstat),
    SCMP_SYS(fcntl),
    SCMP_SYS(dup),
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mremap),
    SCMP_SYS(mprotect),
    SCMP_SYS(brk),
    SCMP_SYS(madvise),
    SCMP_SYS(futex),
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(restart_syscall),
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    SCMP_SYS(getuid),
    SCMP_SYS(geteuid),
    SCMP_SYS(getgid),
    SCMP_SYS(getegid),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(clock_getres),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(nanosleep),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(sched_yield),
    SCMP_SYS(getrandom),
    SCMP_SYS(sysinfo),
    SCMP_SYS(uname),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
};
// Writing: only on the writable descriptors.
constexpr int kWriting[] = {SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(pwrite64),
                            SCMP_SYS(ftruncate)};
// Signals: only to this process (abort raises one).
constexpr int kSignallingSelf[] = {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(tkill)};
// Opening and stat by name.
constexpr int kByName[] = {SCMP_SYS(openat), SCMP_SYS(open), SCMP_SYS(newfstatat), SCMP_SYS(stat),
                           SCMP_SYS(lstat)};

// The call's first argument equals `value`.
scmp_arg_cmp first_argument_is(scmp_datum_t value) {
  return scmp_arg_cmp{0, SCMP_CMP_EQ, value, 0};
}

bool add_rules(scmp_filter_ctx filter, const FilterPlan& plan) {
  for (const int call : kAllowed) {
    if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) != 0) return false;
  }
  for (const int fd : plan.writable_fds) {
    for (const int call : kWriting) {
      const scmp_arg_cmp on_fd = first_argument_is(static_cast<scmp_datum_t>(fd));
      if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, on_fd) != 0) return false;
    }
  }
  const auto self = static_cast<scmp_datum_t>(getpid());
  for (const int call : kSignallingSelf) {
    if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, first_argument_is(self)) != 0)
      return false;
  }
  const uint32_t by_name = plan.serve_files ? SCMP_ACT_TRAP : SCMP_ACT_ERRNO(ENOENT);
  for (const int call : kByName) {
    // A call this architecture lacks (open on AArch64) is no error.
    const int added = seccomp_rule_add(filter, by_name, call, 0);
    if (added != 0 && added != -EDOM) return false;
  }
  return true;
}

}  // namespace

bool install_system_call_filter(const FilterPlan& plan) {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (!filter) return false;
  const bool installed = add_rules(filter, plan) && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return installed;
}

}  // namespace tolvi
