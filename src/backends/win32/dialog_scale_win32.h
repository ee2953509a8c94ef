// The settings dialog at the monitor's scale: its form keeps its design size in
// 96-dpi units, drawn at a whole multiple of it so that the skin's pixels stay sharp
// (each one k x k), with its texts, list and bar at that scale too.
#pragma once

#include <windows.h>

#include "platform/surface.h"

namespace tolvi::win32 {

// The whole factor for `dpi` dots per inch: the nearest to dpi / 96, at least 1.
int whole_scale(unsigned dpi);

// The dots per inch of the monitor `window` is on (the system's where the system
// cannot say per monitor).
unsigned window_dpi(HWND window);

// Copies `from` into `to` (from's size times `scale`), every pixel as a square of
// scale x scale.
void scale_up(const Surface& from, int scale, Pixel* to);

}  // namespace tolvi::win32
