// The window a screen-saver host hands us, and what lies under it.
#pragma once

#include <X11/Xlib.h>

#include "platform/surface.h"

namespace tolvi::x11 {

// The window to draw on when the host names none: the virtual root a desktop
// keeps (a child of the root marked __SWM_VROOT), else the root itself.
Window virtual_root(::Display* display);

// The desktop as it was under `window`, at width x height: the host's
// screenshot (a pixmap named by the window's _SCREENSAVER_SCREENSHOT) when
// it offers one, else the part of the root the window covers, stretched.
// False when neither can be read.
bool read_desktop_under(::Display* display, Window window, const XWindowAttributes& attributes,
                        Surface& out);

}  // namespace tolvi::x11
