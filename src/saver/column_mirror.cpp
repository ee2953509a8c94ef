#include "saver/column_mirror.h"

#include <algorithm>

namespace tolvi {

namespace {

// Pictures up to this many pixels (a little over 4K) are mirrored.
constexpr int64_t kMaxMirroredPixels = 3840 * 2400;
// The transpose works in square tiles that stay in cache.
constexpr int kTile = 64;

// Narrows a copy of length `len` from `s` to `d` so both ranges lie in [0, limit).
void clip_span(int& d, int& s, int& len, int d_limit, int s_limit) {
  const int shift = std::max({0, -d, -s});
  d += shift;
  s += shift;
  len -= shift;
  len = std::min({len, d_limit - d, s_limit - s});
}

}  // namespace

bool ColumnMirror::follow(const Surface& picture) {
  if (built_ && picture.stamp() == stamp_) return true;
  built_ = false;
  if (static_cast<int64_t>(picture.width()) * picture.height() > kMaxMirroredPixels) {
    columns_ = {};
    return false;
  }
  width_ = picture.width();
  height_ = picture.height();
  columns_.resize(static_cast<std::size_t>(width_) * height_);
  for (int y0 = 0; y0 < height_; y0 += kTile) {
    for (int x0 = 0; x0 < width_; x0 += kTile) {
      const int y1 = std::min(y0 + kTile, height_);
      const int x1 = std::min(x0 + kTile, width_);
      for (int y = y0; y < y1; ++y) {
        const Pixel* from = picture.row(y);
        for (int x = x0; x < x1; ++x) columns_[static_cast<std::size_t>(x) * height_ + y] = from[x];
      }
    }
  }
  stamp_ = picture.stamp();
  built_ = true;
  return true;
}

void ColumnMirror::copy_to(Surface& dst, int dx, int dy, int w, int h, int sx, int sy) const {
  clip_span(dx, sx, w, dst.width(), width_);
  clip_span(dy, sy, h, dst.height(), height_);
  if (w <= 0 || h <= 0) return;
  const std::ptrdiff_t stride = dst.width();
  Pixel* to = dst.row(dy) + dx;
  const Pixel* from = columns_.data() + static_cast<std::size_t>(sx) * height_ + sy;
  if (w == 2) {
    const Pixel* next = from + height_;
    for (int y = 0; y < h; ++y, to += stride) {
      to[0] = from[y];
      to[1] = next[y];
    }
    return;
  }
  for (int y = 0; y < h; ++y, to += stride) {
    for (int x = 0; x < w; ++x) to[x] = from[static_cast<std::size_t>(x) * height_ + y];
  }
}

}  // namespace tolvi
