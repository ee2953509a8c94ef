// Ending the process when a window we embedded in another client's window is
// destroyed with its parent.
#pragma once

#include <gtk/gtk.h>

namespace tolvi::x11 {

// From now on, the loss of `window`'s native window ends the process at once
// with `status`, however the loss shows: its DestroyNotify (caught before GDK
// sees it, so GTK never warns about it), or a BadWindow / BadDrawable error of
// a request that was still under way when the window went (the first paint,
// say). Such an error is caught before any error handler, GDK's traps
// included. `window` must be realised.
void end_with_window(GtkWidget* window, int status);

}  // namespace tolvi::x11
