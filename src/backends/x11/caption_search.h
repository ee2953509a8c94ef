// The instance look-up by caption on an X display.
//
// Supports: _NET_CLIENT_LIST when a window manager sets it, and a walk of the
// root's children and grandchildren (reparenting managers); captions from
// _NET_WM_NAME (UTF-8) or WM_NAME (any encoding Xlib converts); mapped and
// unmapped windows alike, of any process.
#pragma once

#include <X11/Xlib.h>

#include <string_view>

namespace tolvi::x11 {

// A top-level window captioned `caption` exists on the display.
bool caption_exists(::Display* display, std::string_view caption);

}  // namespace tolvi::x11
