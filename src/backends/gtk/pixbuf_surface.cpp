#include "backends/gtk/pixbuf_surface.h"

#include <cstddef>

namespace tolvi::gtk {

Surface surface_from_pixbuf_rgb(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  Surface out(width, height);
  for (int y = 0; y < height; ++y) {
    const guchar* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    Pixel* row = out.row(y);
    for (int x = 0; x < width; ++x, in += channels) row[x] = rgb(in[0], in[1], in[2]);
  }
  return out;
}

}  // namespace tolvi::gtk
