// The settings dialog's embedded pictures, decoded for GTK and cairo.
#pragma once

#include <gtk/gtk.h>

#include "platform/surface.h"
#include "settings_dialog/skin.h"

namespace tolvi::gtk {

// The embedded picture `name` as a pixbuf; null when it is missing or unreadable.
GdkPixbuf* asset_pixbuf(const char* name);

// The picture as a surface (its alpha dropped); empty when it cannot be read.
Surface asset_surface(const char* name);

// The picture with its opacity in each pixel's top byte; empty when it cannot be read.
Surface asset_surface_with_alpha(const char* name);

// A pointer from a picture and its hot spot; null when it cannot be made.
GdkCursor* asset_cursor(const char* name, int hot_x, int hot_y);

}  // namespace tolvi::gtk
