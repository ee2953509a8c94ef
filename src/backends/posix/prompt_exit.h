// Ending the process without waiting for its memory to be given back.
//
// An exiting process is not gone (its parent not told, its descriptors still
// open, so its window still on the screen) until the kernel has unmapped all of
// its memory: for a saver at 3840 x 2160 that takes tens of milliseconds, most
// of it for the frames' memory shared with the display server, which comes in
// small pages. Here a helper that shares the process's memory holds it past the
// process's end: the process ends at once, and the helper, which closed its own
// copies of every descriptor first, is killed as the process ends and gives the
// memory back after it.
#pragma once

namespace tolvi {

// Ends the process at once with `status`, as _exit does (no handlers, no
// flushing of streams). Where no helper can be started it is _exit itself.
// It makes system calls only, so a signal's handler may call it, on any
// thread; a call made while another one runs is _exit itself.
[[noreturn]] void exit_promptly(int status);

}  // namespace tolvi
