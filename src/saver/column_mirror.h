// A picture's pixels stored column by column, for the vertical bands of effect 2.
//
// A vertical band is two pixels from each of Pic_H rows; read from a row-major
// picture every band touches Pic_H cache lines of the source. Read from columns,
// the same band is two short runs of memory. Made into a mirror of Display and
// written back once per frame, the bands are plain runs on both sides.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/surface.h"

namespace tolvi {

class ColumnMirror {
 public:
  // Brings the mirror up to date with `picture`; false when the picture is too large
  // to mirror (the caller copies from the picture itself then).
  bool follow(const Surface& picture);

  int width() const { return width_; }
  int height() const { return height_; }
  // Copies w x h pixels from (sx, sy) of `src` to (dx, dy) of this mirror; the
  // rectangle must lie inside both.
  void copy_from(const ColumnMirror& src, int dx, int dy, int w, int h, int sx, int sy);
  // Writes the mirror back over `picture`, which must be the one it follows, and
  // stays in step with it.
  void write_back(Surface& picture);

 private:
  int width_ = 0;
  int height_ = 0;
  uint64_t stamp_ = 0;
  bool built_ = false;
  std::vector<Pixel, PixelAllocator<Pixel>> columns_;  // column x at x * height_
};

}  // namespace tolvi
