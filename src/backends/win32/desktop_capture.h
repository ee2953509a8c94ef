// The desktop snapshot on Win32: the primary monitor's screen, read through
// the desktop window's device context before the saver window is shown.
#pragma once

#include "platform/surface.h"

namespace tolvi::win32 {

// Copies the screen (width x height from the top-left corner) into `out` with
// StretchBlt in COLORONCOLOR mode; false when no device context can be had.
bool capture_desktop(int width, int height, Surface& out);

}  // namespace tolvi::win32
