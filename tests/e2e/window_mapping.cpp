/*
 * Maps or unmaps a window, returning once the X server has processed the request.
 */
#include "window_mapping.h"

#include <X11/Xlib.h>

namespace tolvi::e2e {

void set_window_mapped(_XDisplay* display, unsigned long window, bool mapped) {
  if (mapped)
    XMapWindow(display, window);
  else
    XUnmapWindow(display, window);
  XSync(display, False);
}

}  // namespace tolvi::e2e
