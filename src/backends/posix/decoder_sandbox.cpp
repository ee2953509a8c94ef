#include "backends/posix/decoder_sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "backends/posix/served_files.h"
#include "backends/posix/system_call_filter.h"

namespace tolvi {

namespace {

// Readable under Landlock: where the libraries and fonts live.
constexpr const char* kSystemFolders[] = {"/usr", "/lib", "/lib64"};
// Mounted over with an empty tmpfs that becomes the root; it exists on every system.
constexpr const char* kNewRoot = "/proc";
constexpr rlim_t kSpareDescriptors = 8;  // for the served files' copies

constexpr int kNamespaces = CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWIPC | CLONE_NEWNS;

// A checking build (AddressSanitizer) ends with a leak check that stops the process
// through ptrace from a cloned thread and reads /proc/self/maps, which the process limit,
// the namespaces, Landlock and the filter all refuse: there the decoder keeps only the
// cleared environment, the descriptor limit and no_new_privs. The normal build is where
// the lock-down is tested.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLockDown = false;
#elif defined(__has_feature)
constexpr bool kLockDown = !__has_feature(address_sanitizer);
#else
constexpr bool kLockDown = true;
#endif

bool limit(int resource, rlim_t value) {
  const rlimit both{value, value};
  return setrlimit(resource, &both) == 0;
}

// No new process (not in the checking build), and descriptors only for the served
// files' copies.
bool limit_processes_and_files() {
  int highest = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) highest = fd;
  }
  return (!kLockDown || limit(RLIMIT_NPROC, 0)) &&
         limit(RLIMIT_NOFILE, static_cast<rlim_t>(highest) + 1 + kSpareDescriptors);
}

// New namespaces, and the root an empty read-only tmpfs: no path leads anywhere.
bool enter_namespaces() {
  if (unshare(kNamespaces) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  constexpr unsigned long kFlags = MS_NOSUID | MS_NODEV | MS_NOEXEC;
  if (mount("tolvi", kNewRoot, "tmpfs", kFlags, "size=4k,nr_inodes=2,mode=0555") != 0) return false;
  if (mount(nullptr, kNewRoot, nullptr, MS_REMOUNT | MS_RDONLY | kFlags, nullptr) != 0)
    return false;
  return chdir(kNewRoot) == 0 && chroot(".") == 0 && chdir("/") == 0;
}

// The rule set's attributes and rights as the kernel defines them today; the system's
// headers may stop at an older version (the kernel takes the size it is given).
struct LandlockRules {
  uint64_t handled_access_fs = 0;
  uint64_t handled_access_net = 0;
  uint64_t scoped = 0;
};
constexpr uint64_t kAccessFsVersion1 = (uint64_t{1} << 13) - 1;  // execute .. make_sym
constexpr uint64_t kAccessFsRefer = uint64_t{1} << 13;           // version 2
constexpr uint64_t kAccessFsTruncate = uint64_t{1} << 14;        // version 3
constexpr uint64_t kAccessFsIoctlDev = uint64_t{1} << 15;        // version 5
constexpr uint64_t kAccessNetTcp = 0b11;                         // bind, connect: version 4
constexpr uint64_t kScopeSocketAndSignal = 0b11;                 // version 6
constexpr uint64_t kReadOnly = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;

long landlock_abi() {
  return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
}

LandlockRules landlock_rules(long abi, std::size_t& size) {
  LandlockRules rules;
  rules.handled_access_fs = kAccessFsVersion1;
  size = offsetof(LandlockRules, handled_access_net);
  if (abi >= 2) rules.handled_access_fs |= kAccessFsRefer;
  if (abi >= 3) rules.handled_access_fs |= kAccessFsTruncate;
  if (abi >= 4) {
    rules.handled_access_net = kAccessNetTcp;
    size = offsetof(LandlockRules, scoped);
  }
  if (abi >= 5) rules.handled_access_fs |= kAccessFsIoctlDev;
  if (abi >= 6) {
    rules.scoped = kScopeSocketAndSignal;
    size = sizeof rules;
  }
  return rules;
}

// A rule set allowing reading the system folders and nothing else; -1 without Landlock.
// Made before the new root hides those folders.
int make_landlock_rules() {
  const long abi = landlock_abi();
  if (abi < 1) return -1;
  std::size_t size = 0;
  const LandlockRules attributes = landlock_rules(abi, size);
  const int rules = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes, size, 0));
  if (rules < 0) return -1;
  for (const char* folder : kSystemFolders) {
    landlock_path_beneath_attr beneath{};
    beneath.allowed_access = kReadOnly;
    beneath.parent_fd = open(folder, O_PATH | O_CLOEXEC);
    if (beneath.parent_fd < 0) continue;
    syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0);
    close(beneath.parent_fd);
  }
  return rules;
}

bool apply_landlock(int rules) {
  if (rules < 0) return false;
  const bool applied = syscall(SYS_landlock_restrict_self, rules, 0) == 0;
  close(rules);
  return applied;
}

// Dies with its parent, again: a change of credentials (the new user namespace) clears it.
void die_with_parent() {
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
}

}  // namespace

unsigned enter_sandbox(const SandboxPlan& plan) {
  unsigned missing = 0;
  clearenv();
  const bool serving = kLockDown && can_serve_files() && serve_files(plan.served_folders);
  if (!limit_processes_and_files()) missing |= kSandboxLimits;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) missing |= kSandboxNoNewPrivileges;
  if (!kLockDown) return missing;
  const int rules = make_landlock_rules();
  if (!enter_namespaces()) missing |= kSandboxNamespaces;
  die_with_parent();
  if (!apply_landlock(rules)) missing |= kSandboxLandlock;
  FilterPlan filter;
  filter.writable_fds = plan.writable_fds;
  filter.serve_files = serving;
  if (!install_system_call_filter(filter)) missing |= kSandboxSystemCallFilter;
  return missing;
}

std::string sandbox_mechanism_names(unsigned mechanisms) {
  static constexpr std::pair<unsigned, const char*> kNames[] = {
      {kSandboxNamespaces, "namespaces"},
      {kSandboxLandlock, "Landlock"},
      {kSandboxNoNewPrivileges, "no_new_privs"},
      {kSandboxSystemCallFilter, "the system-call filter"},
      {kSandboxLimits, "process and file limits"},
  };
  std::string names;
  for (const auto& [bit, name] : kNames) {
    if (!(mechanisms & bit)) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

}  // namespace tolvi
