// Unmapping and mapping another client's window, as a window manager does
// when it minimises and restores it.
#pragma once

struct _XDisplay;

namespace tolvi::e2e {

void set_window_mapped(_XDisplay* display, unsigned long window, bool mapped);

}  // namespace tolvi::e2e
