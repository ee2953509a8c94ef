// The monitors of an X screen, as XRandR describes them.
#pragma once

#include <X11/Xlib.h>

namespace tolvi::x11 {

struct MonitorRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The primary monitor, else the first one XRandR lists, else the whole screen.
MonitorRect primary_monitor(::Display* display);

// Asks for the events that tell of a change of the screen's monitors or size; the
// event type that tells it, or -1 where the server has no XRandR.
int watch_monitors(::Display* display);

}  // namespace tolvi::x11
