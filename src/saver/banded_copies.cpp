#include "saver/banded_copies.h"

#include <algorithm>

namespace tolvi {

namespace {

// Rows per band, as a shift. Eight rows measured fastest at 1920 and 3840 pixels
// wide: a band's destination rows and the source rows its pieces read stay within
// the first-level cache's and address translation's reach as the band is swept.
constexpr int kBandShift = 3;

// Pieces of a band come from scattered rows, which the hardware does not fetch
// ahead; the replay asks for the rows of the piece this many places ahead.
constexpr uint32_t kAhead = 6;

}  // namespace

void BandedCopies::prefetch(const Piece& p, int top, int bottom, const Pixel* to,
                            std::ptrdiff_t to_stride, const Pixel* from,
                            std::ptrdiff_t from_stride) {
  const int y0 = std::max(p.dy, top);
  const int y1 = std::min(p.dy + p.h, bottom);
  const Pixel* t = to + y0 * to_stride + p.dx;
  const Pixel* f = from + (p.sy + y0 - p.dy) * from_stride + p.sx;
  for (int y = y0; y < y1; ++y, t += to_stride, f += from_stride) {
    __builtin_prefetch(t, 1);
    __builtin_prefetch(t + p.w - 1, 1);
    __builtin_prefetch(f);
    __builtin_prefetch(f + p.w - 1);
  }
}

void BandedCopies::add(const Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx,
                       int sy) {
  const Sizes sizes{dst.width(), dst.height(), src.width(), src.height()};
  if (pieces_.empty()) {
    sizes_ = sizes;
  } else if (sizes != sizes_) {
    sizes_mixed_ = true;
  }
  clip_span(dx, sx, w, dst.width(), src.width());
  clip_span(dy, sy, h, dst.height(), src.height());
  if (w <= 0 || h <= 0) return;
  pieces_.push_back({dx, dy, w, h, sx, sy});
}

void BandedCopies::clear() {
  pieces_.clear();
  sizes_mixed_ = false;
}

void BandedCopies::replay(Surface& dst, const Surface& src) {
  if (pieces_.empty()) return;
  if (sizes_mixed_ || sizes_ != Sizes{dst.width(), dst.height(), src.width(), src.height()}) {
    replay_clipped(dst, src);
    return clear();
  }
  constexpr int shift = kBandShift;
  sort_into_bands(shift);
  const std::ptrdiff_t to_stride = dst.width();
  const std::ptrdiff_t from_stride = src.width();
  Pixel* const to = dst.pixels().data();
  const Pixel* const from = src.pixels().data();
  const std::size_t bands = band_start_.size() - 1;
  for (std::size_t band = 0; band < bands; ++band) {
    const int top = static_cast<int>(band) << shift;
    const int bottom = top + (1 << shift);
    const uint32_t end = band_start_[band + 1];
    for (uint32_t k = band_start_[band]; k < end; ++k) {
      if (k + kAhead < end)
        prefetch(pieces_[order_[k + kAhead]], top, bottom, to, to_stride, from, from_stride);
      const Piece& p = pieces_[order_[k]];
      const int y0 = std::max(p.dy, top);
      const int y1 = std::min(p.dy + p.h, bottom);
      copy_rect(to + y0 * to_stride + p.dx, to_stride,
                from + (p.sy + y0 - p.dy) * from_stride + p.sx, from_stride, p.w, y1 - y0);
    }
  }
  clear();
}

bool BandedCopies::replay_columns(ColumnMirror& dst, const ColumnMirror& src) {
  if (sizes_mixed_ || sizes_ != Sizes{dst.width(), dst.height(), src.width(), src.height()}) {
    return pieces_.empty();
  }
  for (const Piece& p : pieces_) dst.copy_from(src, p.dx, p.dy, p.w, p.h, p.sx, p.sy);
  clear();
  return true;
}

void BandedCopies::replay_clipped(Surface& dst, const Surface& src) const {
  for (const Piece& p : pieces_) block_copy(dst, p.dx, p.dy, p.w, p.h, src, p.sx, p.sy);
}

void BandedCopies::sort_into_bands(int shift) {
  int last_row = 0;
  for (const Piece& p : pieces_) last_row = std::max(last_row, p.dy + p.h - 1);
  const std::size_t bands = static_cast<std::size_t>(last_row >> shift) + 1;
  band_start_.assign(bands + 1, 0);
  for (const Piece& p : pieces_) {
    for (int b = p.dy >> shift; b <= (p.dy + p.h - 1) >> shift; ++b) ++band_start_[b + 1];
  }
  for (std::size_t b = 1; b <= bands; ++b) band_start_[b] += band_start_[b - 1];
  order_.resize(band_start_[bands]);
  // Fill from each band's start; band_start_ ends up shifted by one band, so undo that.
  for (uint32_t i = 0; i < pieces_.size(); ++i) {
    const Piece& p = pieces_[i];
    for (int b = p.dy >> shift; b <= (p.dy + p.h - 1) >> shift; ++b) order_[band_start_[b]++] = i;
  }
  for (std::size_t b = bands; b > 0; --b) band_start_[b] = band_start_[b - 1];
  band_start_[0] = 0;
}

}  // namespace tolvi
