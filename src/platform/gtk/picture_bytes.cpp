/*
 * Turns encoded picture bytes into a Surface by pushing them through a GdkPixbufLoader in one
 * write. The pixels are copied out while the loader still owns the pixbuf, and empty input returns
 * an empty surface before a loader is made.
 */
#include "platform/gtk/picture_bytes.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace tolvi::gtk {
namespace {

Surface surface_from_pixbuf(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  Surface surface(width, height);
  for (int y = 0; y < height; ++y) {
    const guchar* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x, in += channels) surface.set(x, y, rgb(in[0], in[1], in[2]));
  }
  return surface;
}

}  // namespace

Surface decode_picture_bytes(std::span<const unsigned char> bytes) {
  if (bytes.empty()) return {};
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  const bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
  // Closing does not depend on the write's result: a loader must be closed before its last
  // reference goes, and data that ends too early is reported here.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  Surface surface = pixbuf != nullptr ? surface_from_pixbuf(pixbuf) : Surface();
  g_object_unref(loader);
  return surface;
}

}  // namespace tolvi::gtk
