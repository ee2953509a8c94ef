// Vertical bands made from the source's columns.
#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "saver/copy_kernels.h"
#include "saver/copy_layouts.h"
#include "saver/frame_carry.h"

namespace tolvi {

namespace {

// The source is turned on its side in bands of this many columns.
constexpr int kTurnBand = 64;
// Columns per strip: one cache line of each destination row.
constexpr int kStrip = TurnedRows::kMaxWidth;
// Strips made side by side, so each row gets this many lines in a row: lines
// written past the caches one to a row go to memory far slower than two or more
// side by side (measured at 1920x1080: 0.65 ms for a frame's worth one line to a
// row, 0.23 ms four to a row, as fast as in order).
constexpr int kStripsAtOnce = 2;

// The first column after `x` where a strip starts: strips start where a
// destination row's cache line does in row 0.
int next_strip(const Pixel* row0, int x) {
  const auto address = reinterpret_cast<std::uintptr_t>(row0 + x);
  const int into_line = static_cast<int>((address & 63) / sizeof(Pixel));
  return x + kStrip - into_line % kStrip;
}

// Column x of rows [y0, y1) of `from` (rows `stride` apart) into columns[x * height + y].
void turn_rows(Pixel* columns, std::ptrdiff_t height, const Pixel* from, std::ptrdiff_t stride,
               int x0, int x1, int y0, int y1) {
  for (int y = y0; y < y1; ++y) {
    const Pixel* row = from + y * stride;
    for (int x = x0; x < x1; ++x) columns[x * height + y] = row[x];
  }
}

#if defined(__SSE2__)
// The 4 x 4 pixels at `from` (rows `stride` apart) as four runs of four at `to`
// (`height` apart): row r's pixel c becomes run c's pixel r.
inline void turn4(Pixel* to, std::ptrdiff_t height, const Pixel* from, std::ptrdiff_t stride) {
  const auto load = [](const Pixel* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const __m128i r0 = load(from), r1 = load(from + stride);
  const __m128i r2 = load(from + 2 * stride), r3 = load(from + 3 * stride);
  const __m128i low01 = _mm_unpacklo_epi32(r0, r1), low23 = _mm_unpacklo_epi32(r2, r3);
  const __m128i high01 = _mm_unpackhi_epi32(r0, r1), high23 = _mm_unpackhi_epi32(r2, r3);
  const auto store = [](Pixel* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  };
  store(to, _mm_unpacklo_epi64(low01, low23));
  store(to + height, _mm_unpackhi_epi64(low01, low23));
  store(to + 2 * height, _mm_unpacklo_epi64(high01, high23));
  store(to + 3 * height, _mm_unpackhi_epi64(high01, high23));
}
#endif

// Columns [x0, x1) of the picture, every row, turned into `columns`.
void turn_band(Pixel* columns, std::ptrdiff_t height, const Pixel* from, std::ptrdiff_t stride,
               int x0, int x1) {
  int whole_x = x0, whole_y = 0;  // the part done four by four
#if defined(__SSE2__)
  whole_x = x0 + (x1 - x0) / 4 * 4;
  whole_y = static_cast<int>(height / 4 * 4);
  for (int y = 0; y < whole_y; y += 4) {
    const Pixel* rows = from + y * stride;
    for (int x = x0; x < whole_x; x += 4) turn4(columns + x * height + y, height, rows + x, stride);
  }
#endif
  turn_rows(columns, height, from, stride, x0, whole_x, whole_y, static_cast<int>(height));
  turn_rows(columns, height, from, stride, whole_x, x1, 0, static_cast<int>(height));
}

}  // namespace

void SourceColumns::follow(const Surface& picture, CopyWorkers* workers) {
  if (picture.width() == width_ && picture.height() == height_ && picture.stamp() == stamp_) return;
  width_ = picture.width();
  height_ = picture.height();
  size_store(*store_, static_cast<std::size_t>(width_) * height_ + 2 * kSlack);
  Pixel* const columns = store_->data() + kSlack;
  const std::ptrdiff_t stride = width_;
  const Pixel* const from = picture.pixels().data();
  // Band by band of columns, so the band's rows are read whole and its columns
  // written while they stay in cache.
  // Half of the bands each.
  const int bands = (width_ + kTurnBand - 1) / kTurnBand;
  auto half = [&](int part) {
    const int first = part == 0 ? 0 : bands / 2, last = part == 0 ? bands / 2 : bands;
    for (int x0 = first * kTurnBand; x0 < std::min(width_, last * kTurnBand); x0 += kTurnBand)
      turn_band(columns, height_, from, stride, x0, std::min(width_, x0 + kTurnBand));
  };
  run_in_two(workers, half);
  stamp_ = picture.stamp();
}

bool ColumnCopies::suits(std::span<const CopyPiece> pieces, PixelRect area) {
  bool bands = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const CopyPiece& p = pieces[i];
    if (p.sx != p.dx) return false;
    if (p.w <= 2) {
      bands = true;
      continue;
    }
    const bool whole = p.dx == area.left && p.dy == area.top && p.dx + p.w == area.right &&
                       p.dy + p.h == area.bottom;
    if (i != 0 || !whole) return false;
  }
  // A whole copy alone (a change-over's) is no reason to turn the picture.
  return bands;
}

bool ColumnCopies::make(std::span<const CopyPiece> pieces, const CopyPlanes& planes, PixelRect area,
                        const SourceColumns& source, const CopyKernels& kernels) {
  if (!gather_layers(pieces, area)) return false;
  TurnedRows strips[kStripsAtOnce];
  for (int left = area.left; left < area.right;) {
    int count = 0;
    for (; count < kStripsAtOnce && left < area.right; ++count) {
      TurnedRows& rows = strips[count];
      const int right = std::min(area.right, next_strip(planes.to, left));
      rows.to = planes.to + left;
      rows.to_stride = planes.to_stride;
      rows.from = source.at();
      rows.width = right - left;
      rows.top = area.top;
      rows.bottom = area.bottom;
      plan_strip(rows, left, right, area, source);
      // This strip's place in the next group reads kStrip columns of the source
      // kStripsAtOnce strips on.
      const int ahead = left + kStripsAtOnce * kStrip;
      rows.ahead = ahead + kStrip <= area.right
                       ? source.at() + static_cast<std::ptrdiff_t>(ahead) * source.height()
                       : nullptr;
      rows.ahead_stride = source.height();
      left = right;
    }
    kernels.turned(strips, count);
  }
  kernels.finish();
  return true;
}

bool ColumnCopies::gather_layers(std::span<const CopyPiece> pieces, PixelRect area) {
  columns_.assign(static_cast<std::size_t>(area.right - area.left), Column{});
  for (const CopyPiece& p : pieces) {
    for (int x = p.dx; x < p.dx + p.w; ++x) {
      Column& column = columns_[x - area.left];
      if (column.count == kLayers) return false;
      column.layers[column.count++] = {p.dy, p.dy + p.h, p.dy - p.sy};
    }
  }
  return true;
}

void ColumnCopies::plan_strip(TurnedRows& rows, int left, int right, PixelRect area,
                              const SourceColumns& source) const {
  rows.layer_count = 0;
  rows.whole_top = area.top;
  rows.whole_bottom = area.bottom;
  for (int q = 0; q < TurnedRows::kQuarters; ++q) {
    rows.quarter_top[q] = area.top;
    rows.quarter_bottom[q] = area.bottom;
  }
  for (int x = left; x < right; ++x) {
    const Column& column = columns_[x - area.left];
    const int c = x - left;
    const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(x) * source.height();
    for (int k = rows.layer_count; k < column.count; ++k) {
      // A layer new to the strip: the columns before reach nothing in it.
      for (int before = 0; before < c; ++before) rows.layers[k].top[before] = 0;
      for (int before = 0; before < c; ++before) rows.layers[k].bottom[before] = 0;
    }
    rows.layer_count = std::max(rows.layer_count, column.count);
    for (int k = 0; k < rows.layer_count; ++k) {
      TurnedRows::Layer& layer = rows.layers[k];
      const Layer writer = k < column.count ? column.layers[k] : Layer{0, 0, 0};
      layer.top[c] = writer.top;
      layer.bottom[c] = writer.bottom;
      layer.offset[c] = start - writer.drop;
    }
    int& quarter_top = rows.quarter_top[c / 4];
    int& quarter_bottom = rows.quarter_bottom[c / 4];
    if (column.count == 0) {
      quarter_bottom = quarter_top;  // a column keeping its pixels
      continue;
    }
    const Layer& newest = column.layers[column.count - 1];
    rows.newest[c] = start - newest.drop;
    quarter_top = std::max(quarter_top, newest.top);
    quarter_bottom = std::min(quarter_bottom, newest.bottom);
  }
  for (int q = 0; q < TurnedRows::kQuarters; ++q) {
    rows.whole_top = std::max(rows.whole_top, rows.quarter_top[q]);
    rows.whole_bottom = std::min(rows.whole_bottom, rows.quarter_bottom[q]);
  }
}

}  // namespace tolvi

namespace tolvi {

void ColumnCopies::carry_rest(PixelRect area, const FrameCarry& carry) const {
  const int top = std::max(area.top, carry.top()), bottom = std::min(area.bottom, carry.bottom());
  if (top >= bottom) return;
  for (int x = area.left; x < area.right; ++x) {
    const Column& column = columns_[x - area.left];
    // The writers' rows, in order of their tops.
    Layer spans[kLayers];
    for (int k = 0; k < column.count; ++k) {
      int at = k;
      for (; at > 0 && spans[at - 1].top > column.layers[k].top; --at) spans[at] = spans[at - 1];
      spans[at] = column.layers[k];
    }
    int y = top;
    for (int k = 0; k < column.count && y < bottom; ++k) {
      if (spans[k].top > y) carry.rect({x, y, x + 1, std::min(spans[k].top, bottom)});
      y = std::max(y, spans[k].bottom);
    }
    if (y < bottom) carry.rect({x, y, x + 1, bottom});
  }
}

}  // namespace tolvi
