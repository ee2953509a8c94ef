// Master's pixels stored column by column, for the vertical bands of effect 2.
//
// A vertical band is two pixels from each of Pic_H rows; read from a row-major
// picture every band touches Pic_H cache lines of the source. Read from columns,
// the same band is two short runs of memory, and only the destination is strided.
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

  // block_copy(dst, dx, dy, w, h, picture, sx, sy), reading the mirrored picture.
  void copy_to(Surface& dst, int dx, int dy, int w, int h, int sx, int sy) const;

 private:
  int width_ = 0;
  int height_ = 0;
  uint64_t stamp_ = 0;
  bool built_ = false;
  std::vector<Pixel> columns_;  // column x at x * height_
};

}  // namespace tolvi
