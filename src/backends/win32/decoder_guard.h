// What keeps a decoder process quiet and contained on Windows.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tolvi::win32 {

// The exit status of a decoder that crashed.
constexpr UINT kCrashedStatus = 3;

// No error box of any kind (critical errors, a missing file, a fault): a crash
// ends the process at once with kCrashedStatus, before any debugger or error
// report is offered.
void exit_quietly_on_crash();

// A job object for one decoder: at most `memory_bytes` of committed memory and
// `cpu_ms` of CPU time, one process, no access to the desktop's shared state, and
// every process in it killed when its last handle closes. Null when it cannot be made.
HANDLE make_decoder_job(uint64_t memory_bytes, int64_t cpu_ms);

// A primary token for the decoder: this process's token with every privilege but
// change-notify removed, at low integrity. Null where the system refuses any step
// (the caller then starts the decoder with its own token).
HANDLE make_decoder_token();

}  // namespace tolvi::win32
