// The monitors of an X screen, as XRandR describes them.
#pragma once

#include <X11/Xlib.h>

namespace tolvi::x11 {

struct MonitorRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The primary monitor, else the first one XRandR lists, else the whole screen.
MonitorRect primary_monitor(::Display* display);

}  // namespace tolvi::x11
