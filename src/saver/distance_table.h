// The renderer's distance table: each cell's rounded distance from the picture's
// centre, over the window of cells of the part of the picture held. Made at once for
// the picture on show, or a few columns at a time between frames for the picture read
// ahead, so that the change-over that needs it finds it made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/picture_view.h"
#include "platform/pixel_storage.h"

namespace tolvi {

// Column by column (columns and rows counted from 1); picture-sized, so kept where
// the pictures are.
using DistanceCells = std::vector<int32_t, PixelAllocator<int32_t>>;

// The rounded distance of (x2, y2) from (x1, y1).
int32_t rounded_distance(double x1, double y1, double x2, double y2);

// The cells a table holds for `part`: its columns and rows counted from 1, the last
// column and row included; a block outside cannot reach the screen.
PictureRect distance_window(const PicturePart& part);

// Appends columns [first, end) of the table of a picture of `whole` over `window` to
// `cells`, which holds the columns before them.
void add_distance_columns(DistanceCells& cells, Size whole, const PictureRect& window,
                          int32_t first, int32_t end);

// A table made a few columns at a time.
class DistanceAhead {
 public:
  // The table to make: a picture of `whole`, cells `window`. Another one than before
  // starts afresh.
  void aim(Size whole, const PictureRect& window);
  // Makes about `cells` more cells (whole columns, one at least).
  void advance(std::size_t cells);
  // Moves the table into `out` when it is the one for `whole` and `window` and all of
  // it is made; false otherwise.
  bool take(Size whole, const PictureRect& window, DistanceCells& out);

 private:
  bool aimed_ = false;
  Size whole_;
  PictureRect window_;
  int32_t next_ = 0;  // the first column not made yet
  DistanceCells cells_;
};

}  // namespace tolvi
