/*
 * Copies a pixbuf row by row into a new Surface; both entry points share one loop and differ only
 * in whether opacity goes into the top byte.
 */
#include "backends/gtk/pixbuf_surface.h"

#include <cstddef>

namespace tolvi::gtk {

namespace {

Surface convert(GdkPixbuf* pixbuf, bool keep_alpha) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  Surface out(width, height);
  for (int y = 0; y < height; ++y) {
    // Rows may end in padding, so each start comes from stride, not width * channels; the cast
    // keeps the product from overflowing int.
    const guchar* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    Pixel* row = out.row(y);
    for (int x = 0; x < width; ++x, in += channels) {
      // With three channels, in[3] would already be the next pixel's red.
      const Pixel alpha = keep_alpha && channels == 4 ? in[3] : 255;
      row[x] = rgb(in[0], in[1], in[2]) | (keep_alpha ? alpha << 24 : 0);
    }
  }
  return out;
}

}  // namespace

Surface surface_from_pixbuf_rgb(GdkPixbuf* pixbuf) {
  return convert(pixbuf, false);
}

Surface surface_with_alpha_from_pixbuf(GdkPixbuf* pixbuf) {
  return convert(pixbuf, true);
}

}  // namespace tolvi::gtk
