/*
 * Fills a table with the rounded distance of each cell from the picture's centre, in one go or
 * spread over several calls. For the spread way, aim sets the picture and window, repeated advance
 * calls append whole columns, and take hands the cells over once the last column is in. Cells lie
 * column after column, so columns must be appended in order.
 */
#include "saver/distance_table.h"

#include <algorithm>
#include <cmath>

#include "platform/rounding.h"

namespace tolvi {

int32_t rounded_distance(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  return round_half_even(std::sqrt(dx * dx + dy * dy));
}

PictureRect distance_window(const PicturePart& part) {
  const Size whole = part.whole;
  const PictureRect& held = part.held;
  // In a picture 400 wide, a held left of 0 and right of 200 give columns 1 to 200, the window's
  // right being 201.
  PictureRect window{std::max(1, held.left), std::max(1, held.top),
                     std::min(whole.width, held.right) + 1,
                     std::min(whole.height, held.bottom) + 1};
  if (window.empty()) window = {};
  return window;
}

void add_distance_columns(DistanceCells& cells, Size whole, const PictureRect& window,
                          int32_t first, int32_t end) {
  const double centre_x = whole.width / 2.0;
  const double centre_y = whole.height / 2.0;
  const std::size_t rows = static_cast<std::size_t>(std::max(window.height(), 0));
  std::size_t at = cells.size();
  cells.resize(at + static_cast<std::size_t>(std::max(end - first, 0)) * rows);
  for (int32_t column = first; column < end; ++column) {
    for (int32_t row = window.top; row < window.bottom; ++row) {
      cells[at++] = rounded_distance(centre_x, centre_y, column, row);
    }
  }
}

void DistanceAhead::aim(Size whole, const PictureRect& window) {
  if (aimed_ && whole == whole_ && window == window_) return;
  aimed_ = true;
  whole_ = whole;
  window_ = window;
  next_ = window.left;
  cells_ = DistanceCells();
  // The room for all of it at once; its pages are touched only as columns are made.
  cells_.reserve(static_cast<std::size_t>(std::max(window.width(), 0)) *
                 static_cast<std::size_t>(std::max(window.height(), 0)));
}

void DistanceAhead::advance(std::size_t cells) {
  if (!aimed_ || next_ >= window_.right) return;
  const std::size_t rows = static_cast<std::size_t>(std::max(window_.height(), 1));
  // Rounded down to whole columns, but one at least so that a small request still gets on: with
  // 1000 rows, 2500 cells make 2 columns and 300 make 1.
  const auto columns = static_cast<int32_t>(std::max<std::size_t>(cells / rows, 1));
  const int32_t end = std::min(window_.right, next_ + std::min(columns, window_.right - next_));
  add_distance_columns(cells_, whole_, window_, next_, end);
  next_ = end;
}

bool DistanceAhead::take(Size whole, const PictureRect& window, DistanceCells& out) {
  // A refusal leaves the cells made so far in place, so advance can go on from them.
  if (!aimed_ || whole != whole_ || window != window_ || next_ < window_.right) return false;
  out = std::move(cells_);
  aimed_ = false;
  cells_ = DistanceCells();
  return true;
}

}  // namespace tolvi
