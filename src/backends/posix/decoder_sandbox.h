// Locking a picture decoder down once it has loaded what it needs from outside, before
// it reads a byte of the picture. The mechanisms, each set up where the kernel has it:
//
// - a cleared environment, no new privileges, at most a few more descriptors than it
//   holds and no new process;
// - new user, network, IPC and mount namespaces, with an empty read-only root (nothing
//   by name is reachable, no network, no abstract socket);
// - a Landlock rule set: read-only access to the system folders and nothing else, no TCP,
//   no abstract socket or signal outside itself;
// - a system-call filter (system_call_filter.h), with the files of `served_folders`
//   still readable by name (served_files.h).
//
// One missing mechanism leaves the others in place; enter_sandbox says which are missing.
#pragma once

#include <string>
#include <vector>

namespace tolvi {

enum SandboxMechanism : unsigned {
  kSandboxNamespaces = 1u << 0,
  kSandboxLandlock = 1u << 1,
  kSandboxNoNewPrivileges = 1u << 2,
  kSandboxSystemCallFilter = 1u << 3,
  kSandboxLimits = 1u << 4,
};

struct SandboxPlan {
  std::vector<int> writable_fds;            // the only descriptors it may write to
  std::vector<std::string> served_folders;  // their files stay readable by name
};

// Locks this process down for good; the mechanisms that could not be set up.
unsigned enter_sandbox(const SandboxPlan& plan);

// The missing mechanisms named, comma-separated ("namespaces, Landlock").
std::string sandbox_mechanism_names(unsigned mechanisms);

}  // namespace tolvi
