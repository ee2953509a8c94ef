// Starting GTK for a mode that makes a window.
#pragma once

namespace tolvi::gtk {

// Starts GTK on a display of one of `allowed_backends` (GDK's names, "x11",
// "wayland", comma-separated; null for whichever GDK opens first). GTK is not
// handed the command line, which the entry procedure has read already, and
// draws without OpenGL. False when no such display can be opened.
bool start_gtk(const char* allowed_backends);

}  // namespace tolvi::gtk
