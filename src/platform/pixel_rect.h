// A rectangle of pixels by its edges: the columns [left, right) of the rows
// [top, bottom).
#pragma once

namespace tolvi {

struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return left >= right || top >= bottom; }
  bool operator==(const PixelRect&) const = default;
};

}  // namespace tolvi
