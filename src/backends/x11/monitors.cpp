/*
 * Asks XRandR for the primary monitor's rectangle and for its change events; without the
 * extension, callers get the whole screen or -1.
 */
#include "backends/x11/monitors.h"

#include <X11/extensions/Xrandr.h>

namespace tolvi::x11 {

MonitorRect primary_monitor(::Display* display) {
  const Screen* screen = DefaultScreenOfDisplay(display);
  MonitorRect found{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
  int event_base = 0, error_base = 0;
  if (!XRRQueryExtension(display, &event_base, &error_base)) return found;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  if (monitors == nullptr) return found;
  for (int i = 0; i < count; ++i) {
    // The first monitor is kept as a fallback, and a later one replaces it only when primary.
    if (i != 0 && !monitors[i].primary) continue;
    found = {monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
    if (monitors[i].primary) break;
  }
  XRRFreeMonitors(monitors);
  return found;
}

int watch_monitors(::Display* display) {
  int event_base = 0, error_base = 0;
  if (!XRRQueryExtension(display, &event_base, &error_base)) return -1;
  XRRSelectInput(display, DefaultRootWindow(display), RRScreenChangeNotifyMask);
  // The server assigns the extension's event base at run time, so the type is a sum, not a
  // constant.
  return event_base + RRScreenChangeNotify;
}

}  // namespace tolvi::x11
