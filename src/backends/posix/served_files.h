// Files a locked-down process may still open by name, read-only: the fonts a picture
// decoder opens while it draws text, say. Each is opened before the lock-down; the
// system-call filter then traps every open and stat by name (system_call_filter.h), and
// the trap answers from these descriptors alone: a served path gets a copy of its
// descriptor (rewound), any other path reads as missing, and nothing is ever opened
// anew. The trap also answers a stat of an open descriptor.
#pragma once

#include <string>
#include <vector>

namespace tolvi {

// True where the trap can read and answer a system call (x86-64 and AArch64); elsewhere
// the filter refuses opens outright.
bool can_serve_files();

// Opens every regular file directly inside `folders` (missing folders are skipped), up
// to a fixed number, and installs the trap's signal handler. False when the handler
// could not be installed.
bool serve_files(const std::vector<std::string>& folders);

}  // namespace tolvi
