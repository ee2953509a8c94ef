// Copies made in recorded order, one band of destination rows at a time.
//
// The blocks of the block effects come column by column, so made at once every
// row of a copy would land on a new cache line and often a new page of the
// destination, with nothing for the hardware to fetch ahead. Made band by band,
// each band of the destination stays in cache. Copies in different bands write
// different pixels, and within a band they are made in recorded order, so every
// pixel still ends with the last copy that reached it.
#include <algorithm>

#include "saver/copy_layouts.h"

namespace tolvi {

namespace {

// Rows per band, as a shift. Eight rows measured fastest at 1920 and 3840 pixels
// wide: a band's destination rows and the source rows its pieces read stay within
// the first-level cache's and address translation's reach as the band is swept.
constexpr int kBandShift = 3;

// Pieces of a band come from scattered rows, which the hardware does not fetch
// ahead; the band asks for the rows of the piece this many places ahead.
constexpr uint32_t kAhead = 6;

void prefetch(const CopyPiece& p, int top, int bottom, const CopyPlanes& planes) {
  const int y0 = std::max(p.dy, top);
  const int y1 = std::min(p.dy + p.h, bottom);
  const Pixel* t = planes.to + y0 * planes.to_stride + p.dx;
  const Pixel* f = planes.from + (p.sy + y0 - p.dy) * planes.from_stride + p.sx;
  for (int y = y0; y < y1; ++y, t += planes.to_stride, f += planes.from_stride) {
    __builtin_prefetch(t, 1);
    __builtin_prefetch(t + p.w - 1, 1);
    __builtin_prefetch(f);
    __builtin_prefetch(f + p.w - 1);
  }
}

}  // namespace

void BandCopies::make(std::span<const CopyPiece> pieces, const CopyPlanes& planes) {
  sort_into_bands(pieces);
  const std::size_t bands = band_start_.size() - 1;
  for (std::size_t band = 0; band < bands; ++band) {
    const int top = static_cast<int>(band) << kBandShift;
    const int bottom = top + (1 << kBandShift);
    const uint32_t end = band_start_[band + 1];
    for (uint32_t k = band_start_[band]; k < end; ++k) {
      if (k + kAhead < end) prefetch(pieces[order_[k + kAhead]], top, bottom, planes);
      const CopyPiece& p = pieces[order_[k]];
      const int y0 = std::max(p.dy, top);
      const int y1 = std::min(p.dy + p.h, bottom);
      copy_rect(planes.to + y0 * planes.to_stride + p.dx, planes.to_stride,
                planes.from + (p.sy + y0 - p.dy) * planes.from_stride + p.sx, planes.from_stride,
                p.w, y1 - y0);
    }
  }
}

void BandCopies::sort_into_bands(std::span<const CopyPiece> pieces) {
  constexpr int shift = kBandShift;
  int last_row = 0;
  for (const CopyPiece& p : pieces) last_row = std::max(last_row, p.dy + p.h - 1);
  const std::size_t bands = static_cast<std::size_t>(last_row >> shift) + 1;
  band_start_.assign(bands + 1, 0);
  for (const CopyPiece& p : pieces) {
    for (int b = p.dy >> shift; b <= (p.dy + p.h - 1) >> shift; ++b) ++band_start_[b + 1];
  }
  for (std::size_t b = 1; b <= bands; ++b) band_start_[b] += band_start_[b - 1];
  order_.resize(band_start_[bands]);
  // Fill from each band's start; band_start_ ends up shifted by one band, so undo that.
  for (uint32_t i = 0; i < pieces.size(); ++i) {
    const CopyPiece& p = pieces[i];
    for (int b = p.dy >> shift; b <= (p.dy + p.h - 1) >> shift; ++b) order_[band_start_[b]++] = i;
  }
  for (std::size_t b = bands; b > 0; --b) band_start_[b] = band_start_[b - 1];
  band_start_[0] = 0;
}

}  // namespace tolvi
