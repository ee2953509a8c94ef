/*
 * Works out which part of a window belongs to one output by comparing the window with the bounding
 * box of all outputs.
 */
#include "backends/wayland/spread_window.h"

#include <algorithm>
#include <climits>

namespace tolvi::wayland {

LayoutRect own_part(int width, int height, const LayoutRect& own,
                    const std::vector<LayoutRect>& outputs) {
  const LayoutRect whole{0, 0, width, height};
  if (own.width <= 0 || own.height <= 0 || outputs.empty()) return whole;
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (const LayoutRect& o : outputs) {
    left = std::min(left, o.x);
    top = std::min(top, o.y);
    right = std::max(right, o.x + o.width);
    bottom = std::max(bottom, o.y + o.height);
  }
  const bool larger_than_own =
      width > own.width + kLayoutRounding || height > own.height + kLayoutRounding;
  const bool over_all =
      width >= right - left - kLayoutRounding && height >= bottom - top - kLayoutRounding;
  if (!larger_than_own || !over_all) return whole;
  // With outputs of 1920 x 1080 at 0,0 and 1280 x 1024 at 1920,0, a 3200 x 1080 window and the
  // second as own, this gives 1920,0 and a part of 1280 x 1024.
  const int x = own.x - left, y = own.y - top;
  if (x >= width || y >= height) return whole;
  return {x, y, std::min(own.width, width - x), std::min(own.height, height - y)};
}

}  // namespace tolvi::wayland
