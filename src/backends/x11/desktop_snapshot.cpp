/*
 * Copies a rectangle of the root window into a Surface by way of a temporary GdkPixbuf.
 */
#include "backends/x11/desktop_snapshot.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

#include "backends/gtk/pixbuf_surface.h"

namespace tolvi::x11 {

bool capture_screen(Surface& out, int x, int y, int width, int height) {
  GdkWindow* root = gdk_get_default_root_window();
  if (root == nullptr) return false;
  // The whole root replaces x, y and height as well, whatever the caller passed for them.
  if (width <= 0) {
    x = y = 0;
    width = gdk_window_get_width(root);
    height = gdk_window_get_height(root);
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(root, x, y, width, height);
  if (pixbuf == nullptr) return false;
  out = gtk::surface_from_pixbuf_rgb(pixbuf);
  g_object_unref(pixbuf);
  return true;
}

}  // namespace tolvi::x11
