// The desktop snapshot: the whole screen as it is now, read from the root window.
#pragma once

#include "platform/surface.h"

namespace tolvi::gtk {

// Replaces `out` with the screen at its own size, other windows included.
// False, leaving `out` as it was, when the screen cannot be read.
bool capture_screen(Surface& out);

}  // namespace tolvi::gtk
