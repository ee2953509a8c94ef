// Surface pixels in cairo: as a source colour, and as an image read in place.
#pragma once

#include <cairo.h>

#include "platform/surface.h"

namespace tolvi::gtk {

// A pixel's red, green and blue from 0 to 1.
struct UnitRgb {
  double red, green, blue;
};
inline UnitRgb unit_rgb(Pixel p) {
  return {((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0};
}

inline void set_source_pixel(cairo_t* cr, Pixel p) {
  const UnitRgb c = unit_rgb(p);
  cairo_set_source_rgb(cr, c.red, c.green, c.blue);
}

// Pixels as a cairo RGB24 image without a copy (the layouts are the same). Cairo
// only reads them through it; the caller destroys the image before the pixels go.
inline cairo_surface_t* wrap_pixels(const Pixel* pixels, int width, int height) {
  auto* data = reinterpret_cast<unsigned char*>(const_cast<Pixel*>(pixels));
  return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, width, height, width * 4);
}

inline cairo_surface_t* wrap_pixels(const Surface& image) {
  return wrap_pixels(image.pixels().data(), image.width(), image.height());
}

}  // namespace tolvi::gtk
