// The source of the block effects in columns of blocks.
#include <algorithm>

#include "platform/pixel_copy.h"
#include "saver/copy_kernels.h"
#include "saver/copy_layouts.h"

namespace tolvi {

bool BlockColumns::follow(const Surface& picture, int origin, int step, int width,
                          CopyWorkers* workers) {
  step = std::max(step, 1);
  width = std::max(width, 1);
  origin = (origin % step + step) % step;  // the first column of blocks at or after 0
  if (picture.width() == width_ && picture.height() == height_ && picture.stamp() == stamp_ &&
      origin == origin_ && step == step_ && width == strip_)
    return false;
  width_ = picture.width();
  height_ = picture.height();
  origin_ = origin;
  step_ = step;
  strip_ = width;
  build_tables();
  const std::size_t strips =
      width_ > origin_ ? static_cast<std::size_t>((width_ - origin_ + step_ - 1) / step_) : 0;
  const std::size_t strip_pixels = static_cast<std::size_t>(strip_) * height_;
  size_store(*store_, strips * strip_pixels);
  // Row by row, so the picture is read once in memory order; half of the rows each.
  auto half = [&](int part) {
    const int first = part == 0 ? 0 : height_ / 2, last = part == 0 ? height_ / 2 : height_;
    for (int y = first; y < last; ++y) {
      const Pixel* const row = picture.row(y);
      Pixel* to = store_->data() + static_cast<std::size_t>(y) * strip_;
      for (int x = origin_; x < width_; x += step_, to += strip_pixels)
        copy_pixels(to, row + x, static_cast<std::size_t>(std::min(strip_, width_ - x)));
    }
  };
  run_in_two(workers, half);
  stamp_ = picture.stamp();
  return true;
}

// Each source column is read from the strip that starts last at or before it.
void BlockColumns::build_tables() {
  column_end_.assign(static_cast<std::size_t>(std::max(width_, 0)), 0);
  column_at_.assign(column_end_.size(), 0);
  const std::ptrdiff_t strip_pixels = static_cast<std::ptrdiff_t>(strip_) * height_;
  for (int x = 0; x < width_; ++x) {
    column_end_[x] = x;  // no piece fits
    if (x < origin_) continue;
    const int k = (x - origin_) / step_, first = origin_ + k * step_;
    if (x - first >= strip_) continue;
    column_end_[x] = first + strip_;
    column_at_[x] = k * strip_pixels + (x - first);
  }
}

void BlockColumns::lend(RecordedCopies& copies) const {
  if (store_->empty()) return;
  copies.blocks = store_->data();
  copies.column_end = column_end_.data();
  copies.column_at = column_at_.data();
  copies.blocks_stride = strip_;
}

}  // namespace tolvi
