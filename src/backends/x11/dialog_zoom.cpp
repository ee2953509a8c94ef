/*
 * Animates an outline between two rectangles by drawing straight on the root window in XOR mode.
 * Each step draws, waits for the server, sleeps, then draws the same outline again to restore the
 * pixels. The calling thread is blocked throughout: nine steps of 16 ms, about 144 ms.
 */
#include "backends/x11/dialog_zoom.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace tolvi::x11 {

namespace {

constexpr int kSteps = 9;
constexpr auto kStepTime = std::chrono::milliseconds(16);
constexpr int kLineWidth = 2;

// Each edge moves on its own and is rounded to the nearest pixel: from 100 to 400 at t = 3/9 gives
// 200.
ScreenRect between(const ScreenRect& a, const ScreenRect& b, double t) {
  auto lerp = [t](int p, int q) { return static_cast<int>(std::lround(p + (q - p) * t)); };
  return {lerp(a.left, b.left), lerp(a.top, b.top), lerp(a.right, b.right),
          lerp(a.bottom, b.bottom)};
}

void outline(Display* display, Window root, GC gc, const ScreenRect& r) {
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  if (w < kLineWidth || h < kLineWidth) return;
  XDrawRectangle(display, root, gc, r.left, r.top, static_cast<unsigned>(w - 1),
                 static_cast<unsigned>(h - 1));
}

}  // namespace

void zoom_rects(const ScreenRect& from, const ScreenRect& to) {
  GdkDisplay* gdk_display = gdk_display_get_default();
  if (!gdk_display || !GDK_IS_X11_DISPLAY(gdk_display)) return;
  Display* display = gdk_x11_display_get_xdisplay(gdk_display);
  const Window root = DefaultRootWindow(display);
  XGCValues values{};
  values.function = GXxor;
  values.foreground = 0xFFFFFF;
  values.line_width = kLineWidth;
  // Otherwise the windows on top of the root would clip the outline.
  values.subwindow_mode = IncludeInferiors;
  GC gc =
      XCreateGC(display, root, GCFunction | GCForeground | GCLineWidth | GCSubwindowMode, &values);
  // Counting from 1 skips the starting rectangle, and the last step has t = 1, exactly the target.
  for (int step = 1; step <= kSteps; ++step) {
    const ScreenRect r = between(from, to, static_cast<double>(step) / kSteps);
    outline(display, root, gc, r);
    XSync(display, False);
    std::this_thread::sleep_for(kStepTime);
    outline(display, root, gc, r);  // XOR again: the screen as it was
  }
  XSync(display, False);
  XFreeGC(display, gc);
}

}  // namespace tolvi::x11
