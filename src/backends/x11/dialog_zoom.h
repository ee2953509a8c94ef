// The settings dialog's zoom: an outline drawn on the screen growing from one
// rectangle to another, as the window opens and closes.
#pragma once

#include "settings_dialog/dialog_host.h"

namespace tolvi::x11 {

// Draws the outline steps over everything on the screen and erases each again;
// returns after about 0.15 s. Does nothing when the display is not X11.
void zoom_rects(const ScreenRect& from, const ScreenRect& to);

}  // namespace tolvi::x11
