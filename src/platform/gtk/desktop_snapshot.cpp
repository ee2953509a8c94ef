/*
 * Copies the desktop's root window into a Surface by way of a GdkPixbuf. capture_screen grabs the
 * pixbuf, has surface_from_pixbuf repack it pixel by pixel and then releases it. Both failure
 * returns come before `out` is assigned, so the caller's surface stays as it was.
 */
#include "platform/gtk/desktop_snapshot.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

namespace tolvi::gtk {

namespace {

Surface surface_from_pixbuf(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  Surface out(width, height);
  for (int y = 0; y < height; ++y) {
    // Rows start `stride` bytes apart, which can be more than width * channels because of padding.
    const guchar* in = pixels + static_cast<std::size_t>(y) * stride;
    Pixel* row = out.row(y);
    for (int x = 0; x < width; ++x, in += channels) row[x] = rgb(in[0], in[1], in[2]);
  }
  return out;
}

}  // namespace

bool capture_screen(Surface& out) {
  GdkWindow* root = gdk_get_default_root_window();
  if (root == nullptr) return false;
  const int width = gdk_window_get_width(root);
  const int height = gdk_window_get_height(root);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(root, 0, 0, width, height);
  if (pixbuf == nullptr) return false;
  out = surface_from_pixbuf(pixbuf);
  g_object_unref(pixbuf);
  return true;
}

}  // namespace tolvi::gtk
