// Vertical bands made from the source's columns.
#include <algorithm>

#include "saver/copy_layouts.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvi {

namespace {

// Columns per strip: a kilobyte of each destination row, so a strip's row is
// lines written whole on one page (Display's shared memory has no huge pages),
// while the 256 source columns it reads stay few enough to fetch ahead.
constexpr int kStrip = 256;
// The destination lines a strip writes are asked for this many rows ahead.
constexpr int kAheadRows = 8;
// And the source columns' lines this many rows ahead.
constexpr int kSourceAhead = 64;
// The source is turned on its side in bands of this many columns.
constexpr int kTurnBand = 64;

// Four pixels from each of four runs (`from[c] + row`, c = 0..3) as four rows of
// four pixels at `to`, rows `to_stride` apart: to[r * to_stride + c] = from[c][row + r].
inline void four_by_four(Pixel* to, std::ptrdiff_t to_stride, const Pixel* const* from) {
#if defined(__SSE2__)
  const auto load = [&](int c) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[c]));
  };
  const __m128i a = load(0), b = load(1), c = load(2), d = load(3);
  const __m128i ab_lo = _mm_unpacklo_epi32(a, b), cd_lo = _mm_unpacklo_epi32(c, d);
  const __m128i ab_hi = _mm_unpackhi_epi32(a, b), cd_hi = _mm_unpackhi_epi32(c, d);
  const auto store = [&](int r, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + r * to_stride), v);
  };
  store(0, _mm_unpacklo_epi64(ab_lo, cd_lo));
  store(1, _mm_unpackhi_epi64(ab_lo, cd_lo));
  store(2, _mm_unpacklo_epi64(ab_hi, cd_hi));
  store(3, _mm_unpackhi_epi64(ab_hi, cd_hi));
#else
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) to[r * to_stride + c] = from[c][r];
#endif
}

}  // namespace

void SourceColumns::follow(const Surface& picture) {
  if (picture.width() == width_ && picture.height() == height_ && picture.stamp() == stamp_) return;
  width_ = picture.width();
  height_ = picture.height();
  columns_.resize(static_cast<std::size_t>(width_) * height_);
  const std::ptrdiff_t stride = width_;
  const Pixel* const from = picture.pixels().data();
  // Band by band of columns, so the band's rows are read whole and its columns
  // written while they stay in cache.
  for (int x0 = 0; x0 < width_; x0 += kTurnBand) {
    const int x1 = std::min(width_, x0 + kTurnBand);
    for (int y = 0; y < height_; ++y) {
      const Pixel* row = from + y * stride;
      for (int x = x0; x < x1; ++x) columns_[static_cast<std::size_t>(x) * height_ + y] = row[x];
    }
  }
  stamp_ = picture.stamp();
}

void SourceColumns::release() {
  columns_ = {};
  width_ = height_ = -1;
}

bool ColumnCopies::suits(std::span<const CopyPiece> pieces, PixelRect area) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const CopyPiece& p = pieces[i];
    if (p.sx != p.dx) return false;
    if (p.w <= 2) continue;
    const bool whole = p.dx == area.left && p.dy == area.top && p.dx + p.w == area.right &&
                       p.dy + p.h == area.bottom;
    if (i != 0 || !whole) return false;
  }
  return true;
}

bool ColumnCopies::make(std::span<const CopyPiece> pieces, const CopyPlanes& planes, PixelRect area,
                        const SourceColumns& source) {
  if (!gather_layers(pieces, area)) return false;
  source_ = source.at();
  for (int left = area.left; left < area.right;) {
    const int right = std::min(area.right, (left / kStrip + 1) * kStrip);
    make_strip(planes, left, right, area, source);
    left = right;
  }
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

// The strip range by range of rows over which no column changes writer.
void ColumnCopies::make_strip(const CopyPlanes& planes, int left, int right, PixelRect area,
                              const SourceColumns& source) {
  breaks_.clear();
  breaks_.push_back(area.bottom);
  for (int x = left; x < right; ++x) {
    const Column& column = columns_[x - area.left];
    for (int i = 0; i < column.count; ++i) {
      for (const int y : {column.layers[i].top, column.layers[i].bottom})
        if (y > area.top && y < area.bottom) breaks_.push_back(y);
    }
  }
  std::sort(breaks_.begin(), breaks_.end());
  int top = area.top;
  for (const int bottom : breaks_) {
    if (bottom <= top) continue;
    choose_writers(area.left, left, right, top, bottom, source);
    make_rows(planes, left, right, top, bottom);
    top = bottom;
  }
}

// For each column of the strip, its newest writer over all of rows [top, bottom).
void ColumnCopies::choose_writers(int first, int left, int right, int top, int bottom,
                                  const SourceColumns& source) {
  offsets_.assign(static_cast<std::size_t>(right - left), kNoWriter);
  for (int x = left; x < right; ++x) {
    const Column& column = columns_[x - first];
    for (int i = column.count - 1; i >= 0; --i) {
      const Layer& layer = column.layers[i];
      if (layer.top > top || layer.bottom < bottom) continue;
      offsets_[x - left] = static_cast<std::ptrdiff_t>(x) * source.height() - layer.drop;
      break;
    }
  }
}

void ColumnCopies::make_rows(const CopyPlanes& planes, int left, int right, int top,
                             int bottom) const {
  const int width = right - left;
  int y = top;
  for (; y + 4 <= bottom; y += 4) {
    Pixel* const to = planes.to + y * planes.to_stride + left;
    for (int r = 0; r < 4; ++r) __builtin_prefetch(to + (kAheadRows + r) * planes.to_stride, 1);
    int c = 0;
    for (; c + 4 <= width; c += 4) {
      const std::ptrdiff_t* o = offsets_.data() + c;
      if (o[0] != kNoWriter && o[1] != kNoWriter && o[2] != kNoWriter && o[3] != kNoWriter) {
        const Pixel* from[4] = {source_ + (o[0] + y), source_ + (o[1] + y), source_ + (o[2] + y),
                                source_ + (o[3] + y)};
        // One column's next line of source per block: each column every 16 rows.
        __builtin_prefetch(from[(y >> 2) & 3] + kSourceAhead);
        four_by_four(to + c, planes.to_stride, from);
        continue;
      }
      for (int k = c; k < c + 4; ++k) {
        if (offsets_[k] == kNoWriter) continue;
        for (int r = 0; r < 4; ++r) to[r * planes.to_stride + k] = source_[offsets_[k] + y + r];
      }
    }
    for (; c < width; ++c) {
      if (offsets_[c] == kNoWriter) continue;
      for (int r = 0; r < 4; ++r) to[r * planes.to_stride + c] = source_[offsets_[c] + y + r];
    }
  }
  for (; y < bottom; ++y) {
    Pixel* const to = planes.to + y * planes.to_stride + left;
    for (int c = 0; c < width; ++c)
      if (offsets_[c] != kNoWriter) to[c] = source_[offsets_[c] + y];
  }
}

}  // namespace tolvi
