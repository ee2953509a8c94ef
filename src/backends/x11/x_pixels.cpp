/*
 * Moves pixels between a Surface and an XImage in both directions. Where the two layouts agree the
 * bytes are copied as they are; otherwise each pixel is taken apart and rebuilt through the
 * visual's channel masks.
 */
#include "backends/x11/x_pixels.h"

#include <cstring>

namespace tolvi::x11 {

namespace {

int lowest_bit(unsigned long mask) {
  int shift = 0;
  // The test for zero ends the loop on an empty mask, which gives shift 0; 0x07E0 gives 5.
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// An 8-bit channel value scaled into `mask`.
unsigned long to_channel(unsigned value, unsigned long mask) {
  const int shift = lowest_bit(mask);
  const unsigned long range = mask >> shift;
  // Adding 127 rounds to nearest: 128 in mask 0xF800 (range 31) is 4095 / 255 = 16, stored as
  // 0x8000.
  return ((value * range + 127) / 255) << shift;
}

// The channel in `mask` of `pixel` scaled to 8 bits.
unsigned from_channel(unsigned long pixel, unsigned long mask) {
  const int shift = lowest_bit(mask);
  const unsigned long range = mask >> shift;
  // A visual may leave a mask empty; the division below needs a range above zero.
  if (range == 0) return 0;
  // Rounded too, but narrow channels lose detail: the 16 of 31 made from 128 comes back as 132.
  return static_cast<unsigned>((((pixel & mask) >> shift) * 255 + range / 2) / range);
}

}  // namespace

bool has_surface_layout(const XImage* image, const Visual* visual) {
  return image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
         visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 &&
         visual->blue_mask == 0x0000FF && image->bytes_per_line == image->width * 4;
}

unsigned long visual_pixel(const Visual* visual, Pixel colour) {
  return to_channel((colour >> 16) & 0xFF, visual->red_mask) |
         to_channel((colour >> 8) & 0xFF, visual->green_mask) |
         to_channel(colour & 0xFF, visual->blue_mask);
}

Surface surface_from_image(XImage* image, const Visual* visual) {
  Surface out(image->width, image->height);
  if (has_surface_layout(image, visual)) {
    for (int y = 0; y < image->height; ++y)
      std::memcpy(out.row(y), image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                  static_cast<std::size_t>(image->width) * 4);
    return out;
  }
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      out.set(x, y,
              rgb(from_channel(p, visual->red_mask), from_channel(p, visual->green_mask),
                  from_channel(p, visual->blue_mask)));
    }
  }
  return out;
}

void copy_to_image(const Surface& frame, XImage* image, const Visual* visual) {
  if (has_surface_layout(image, visual)) {
    // One copy covers all rows because the layout test has ruled out padding at the row ends.
    std::memcpy(image->data, frame.row(0),
                static_cast<std::size_t>(frame.width()) * frame.height() * 4);
    return;
  }
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      XPutPixel(image, x, y, visual_pixel(visual, frame.at(x, y)));
}

}  // namespace tolvi::x11
