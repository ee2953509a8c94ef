/*
 * Converts the preview's geometry between screen pixels and the 16-bit layout units kept in the
 * settings. Both directions take the units per pixel of each axis separately, and what
 * set_preview_geometry stores is what preview_placement reads back.
 */
#include "preview/preview_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/rounding.h"

namespace tolvi {
namespace {

constexpr double kUnitsMin = std::numeric_limits<int16_t>::min();
constexpr double kUnitsMax = std::numeric_limits<int16_t>::max();

int16_t to_units(double pixels, double units_per_pixel) {
  const double units = std::nearbyint(pixels * units_per_pixel);
  // Clamped before the cast, as an out-of-range conversion is undefined: 2200 pixels at 15 units
  // make 33000, stored as 32767.
  return static_cast<int16_t>(std::clamp(units, kUnitsMin, kUnitsMax));
}

int to_pixels(int16_t units, double units_per_pixel) {
  if (units_per_pixel <= 0) return 0;
  return round_half_even(units / units_per_pixel);
}

}  // namespace

void set_preview_geometry(Settings& settings, const HostRect& host, double units_per_pixel_x,
                          double units_per_pixel_y) {
  // Widened before subtracting, so edges far apart cannot overflow 32 bits.
  const double width = static_cast<double>(host.right) - host.left;
  const double height = static_cast<double>(host.bottom) - host.top;
  settings.Prev_Left = 0;
  settings.Prev_Top = 0;
  settings.Prev_Width = to_units(width, units_per_pixel_x);
  settings.Prev_Height = to_units(height, units_per_pixel_y);
}

PixelRect preview_placement(const Settings& settings, double units_per_pixel_x,
                            double units_per_pixel_y) {
  const int left = to_pixels(settings.Prev_Left, units_per_pixel_x);
  const int top = to_pixels(settings.Prev_Top, units_per_pixel_y);
  // A negative stored size counts as 0, so right never falls left of left.
  return {left, top, left + std::max(0, to_pixels(settings.Prev_Width, units_per_pixel_x)),
          top + std::max(0, to_pixels(settings.Prev_Height, units_per_pixel_y))};
}

}  // namespace tolvi
