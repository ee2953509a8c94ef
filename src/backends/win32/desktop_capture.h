// The desktop snapshot on Win32: the primary monitor's screen, read through
// the desktop window's device context before the saver window is shown.
#pragma once

#include "platform/surface.h"

namespace tolvi::win32 {

// Copies the screen (width x height from the top-left corner) into `out` with
// StretchBlt in COLORONCOLOR mode; false when no device context can be had.
bool capture_desktop(int width, int height, Surface& out);

// The desktop as it was before the show: the first call takes it from the screen
// and keeps it; later calls (after the screen changed size, with the show's own
// window over it) give the kept picture stretched to the size asked.
class DesktopSnapshot {
 public:
  bool take(int width, int height, Surface& out);

 private:
  Surface kept_;
  bool taken_ = false;
};

}  // namespace tolvi::win32
