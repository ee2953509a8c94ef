// The system calls a locked-down picture decoder may still make: reading, memory,
// writing its result, signals to itself, time, and ending. Everything else fails with
// EPERM: no opening by name (opens and stats by name are trapped and answered by
// served_files.h where that works), no sockets, no ptrace, no fork, clone or exec, no
// signal to another process, no write but on the given descriptors.
#pragma once

#include <vector>

namespace tolvi {

struct FilterPlan {
  std::vector<int> writable_fds;  // the only descriptors it may write to
  bool serve_files = false;       // trap opens and stats by name instead of refusing them
};

// Installs the filter on this process for good (no_new_privs must be set). False when
// the kernel refused it.
bool install_system_call_filter(const FilterPlan& plan);

}  // namespace tolvi
