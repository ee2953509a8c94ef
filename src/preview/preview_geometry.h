// The preview's place and size inside the host's pane.
//
// The geometry is kept in layout units (twips, 1/1440 inch) in signed 16-bit
// fields, so a side of the preview is at most 32767 units: 2184 pixels at the
// 15 units per pixel of a 96 dpi screen.
#pragma once

#include <cstdint>

#include "platform/pixel_rect.h"
#include "startup/settings.h"

namespace tolvi {

constexpr double kLayoutUnitsPerPixel96Dpi = 15.0;

// The host's outer rectangle in screen pixels; all zeros when it could not be read.
struct HostRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Prev_Left and Prev_Top become 0; Prev_Width and Prev_Height the host's size
// in layout units, rounded to whole units (ties to even) and held to 16 bits.
void set_preview_geometry(Settings& settings, const HostRect& host, double units_per_pixel_x,
                          double units_per_pixel_y);

// Where the preview window and its picture go, in pixels of the host's client
// area: Prev_Left .. Prev_Height divided back by the units per pixel and rounded
// (ties to even); the size is never negative.
PixelRect preview_placement(const Settings& settings, double units_per_pixel_x,
                            double units_per_pixel_y);

}  // namespace tolvi
