// The desktop snapshot: the whole screen as it is now, read from the root window.
#pragma once

#include "platform/surface.h"

namespace tolvi::x11 {

// Replaces `out` with the screen's rectangle at x, y, width x height (the
// whole screen when width is 0), other windows included. False, leaving
// `out` as it was, when the screen cannot be read.
bool capture_screen(Surface& out, int x = 0, int y = 0, int width = 0, int height = 0);

}  // namespace tolvi::x11
