/*
 * Copies the screen into a Surface through a DIB section and keeps the first copy for later use.
 * DesktopSnapshot reads the screen only on its first take, even if that fails; later calls scale
 * the kept picture, or return false when there is none.
 */
#include "backends/win32/desktop_capture.h"

#include <windows.h>

#include <cstring>

#include "backends/win32/dib_section.h"

namespace tolvi::win32 {

bool capture_desktop(int width, int height, Surface& out) {
  if (width <= 0 || height <= 0) return false;
  HWND desk_wnd = GetDesktopWindow();
  HDC desk_dc = GetDC(desk_wnd);
  if (desk_dc == nullptr) return false;
  DibSection image(width, height);
  bool copied = false;
  if (image.valid()) {
    SetStretchBltMode(image.dc(), COLORONCOLOR);
    copied = StretchBlt(image.dc(), 0, 0, width, height, desk_dc, 0, 0, width, height, SRCCOPY);
    // GDI may batch drawing calls, so the blit is flushed before the section's pixels are read.
    GdiFlush();
  }
  ReleaseDC(desk_wnd, desk_dc);
  if (!copied) return false;
  image.copy_to(out);
  return true;
}

bool DesktopSnapshot::take(int width, int height, Surface& out) {
  if (!taken_) {
    taken_ = true;
    if (!capture_desktop(width, height, kept_)) return false;
    out = kept_;
    return true;
  }
  if (kept_.width() <= 0 || kept_.height() <= 0 || width <= 0 || height <= 0) return false;
  Surface stretched(width, height);
  stretch_copy(stretched, 0, 0, width, height, kept_, 0, 0, kept_.width(), kept_.height());
  out = std::move(stretched);
  return true;
}

}  // namespace tolvi::win32
