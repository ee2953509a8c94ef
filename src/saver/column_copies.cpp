// Vertical bands made without turning the whole pictures on their side: a
// strip at a time, in cache.
#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

#include "saver/copy_layouts.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvi {

namespace {

// The two strip buffers together stay within this many bytes (the second-level
// cache); strips are at least one cache line wide and a multiple of four pixels.
constexpr std::size_t kStripBytes = 512 * 1024;
constexpr int kMinStrip = 16;
constexpr int kMaxStrip = 64;
constexpr int kAheadRows = 16;
constexpr int kPixelsPerLine = 16;

// Turns the 4 x 4 pixels at `from` (rows from_stride apart) on their side into
// `to` (rows to_stride apart).
void transpose4(Pixel* to, std::ptrdiff_t to_stride, const Pixel* from,
                std::ptrdiff_t from_stride) {
#if defined(__SSE2__)
  const auto load = [&](int i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * from_stride));
  };
  const __m128i a = load(0), b = load(1), c = load(2), d = load(3);
  const __m128i ab_lo = _mm_unpacklo_epi32(a, b), cd_lo = _mm_unpacklo_epi32(c, d);
  const __m128i ab_hi = _mm_unpackhi_epi32(a, b), cd_hi = _mm_unpackhi_epi32(c, d);
  const auto store = [&](int i, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * to_stride), v);
  };
  store(0, _mm_unpacklo_epi64(ab_lo, cd_lo));
  store(1, _mm_unpackhi_epi64(ab_lo, cd_lo));
  store(2, _mm_unpacklo_epi64(ab_hi, cd_hi));
  store(3, _mm_unpackhi_epi64(ab_hi, cd_hi));
#else
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) to[c * to_stride + r] = from[r * from_stride + c];
#endif
}

// Turns the picture's rows [0, rows) of `columns` pixels (at `picture`, rows
// stride apart) on their side, into or out of `buffer` (column c at c * rows).
// The picture is walked a band of four rows at a time, so each of its cache
// lines is read or written whole at once.
template <bool kIntoBuffer>
void turn(Pixel* buffer, std::conditional_t<kIntoBuffer, const Pixel*, Pixel*> picture,
          std::ptrdiff_t stride, int rows, int columns) {
  int r = 0;
  for (; r + 4 <= rows; r += 4) {
    // The hardware does not follow a walk down a strip: the picture's rows are
    // asked for kAheadRows rows before they are reached.
    const int ahead = std::min(r + kAheadRows, rows - 4);
    for (int i = ahead; i < ahead + 4; ++i)
      for (int c = 0; c < columns; c += kPixelsPerLine)
        __builtin_prefetch(picture + i * stride + c, kIntoBuffer ? 0 : 1);
    int c = 0;
    for (; c + 4 <= columns; c += 4) {
      if constexpr (kIntoBuffer) {
        transpose4(buffer + c * rows + r, rows, picture + r * stride + c, stride);
      } else {
        transpose4(picture + r * stride + c, stride, buffer + c * rows + r, rows);
      }
    }
    for (; c < columns; ++c) {
      for (int i = r; i < r + 4; ++i) {
        if constexpr (kIntoBuffer) {
          buffer[c * rows + i] = picture[i * stride + c];
        } else {
          picture[i * stride + c] = buffer[c * rows + i];
        }
      }
    }
  }
  for (; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if constexpr (kIntoBuffer) {
        buffer[c * rows + r] = picture[r * stride + c];
      } else {
        picture[r * stride + c] = buffer[c * rows + r];
      }
    }
  }
}

}  // namespace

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

bool ColumnCopies::make(std::span<const CopyPiece> pieces, const CopyPlanes& planes,
                        PixelRect area) {
  if (!gather_layers(pieces, area)) return false;
  const std::size_t rows = static_cast<std::size_t>(area.bottom - area.top);
  const int fit =
      static_cast<int>(kStripBytes / (2 * sizeof(Pixel) * rows)) / kMinStrip * kMinStrip;
  const int strip = std::clamp(fit, kMinStrip, kMaxStrip);
  for (int left = area.left; left < area.right;) {
    const int right = std::min(area.right, (left / strip + 1) * strip);
    make_strip(planes, left, right, area);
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

void ColumnCopies::make_strip(const CopyPlanes& planes, int left, int right, PixelRect area) {
  // The source rows the strip's writers read.
  int first = INT_MAX, last = INT_MIN;
  for (int x = left; x < right; ++x) {
    const Column& column = columns_[x - area.left];
    for (int i = 0; i < column.count; ++i) {
      first = std::min(first, column.layers[i].top - column.layers[i].drop);
      last = std::max(last, column.layers[i].bottom - column.layers[i].drop);
    }
  }
  if (first >= last) return;  // nothing reaches the strip
  const int width = right - left;
  const int source_rows = last - first;
  const int rows = area.bottom - area.top;
  source_.resize(static_cast<std::size_t>(width) * source_rows);
  made_.resize(static_cast<std::size_t>(width) * rows);
  turn<true>(source_.data(), planes.from + first * planes.from_stride + left, planes.from_stride,
             source_rows, width);
  for (int x = left; x < right; ++x) {
    make_column(planes, x, source_.data() + static_cast<std::size_t>(x - left) * source_rows, first,
                area, made_.data() + static_cast<std::size_t>(x - left) * rows);
  }
  turn<false>(made_.data(), planes.to + area.top * planes.to_stride + left, planes.to_stride, rows,
              width);
}

void ColumnCopies::make_column(const CopyPlanes& planes, int x, const Pixel* from, int first_row,
                               PixelRect area, Pixel* to) const {
  const Column& column = columns_[x - area.left];
  // Newest writer first, each filling only rows the later ones left; `covered`
  // holds the rows written so far, sorted and disjoint.
  struct Rows {
    int top, bottom;
  };
  Rows covered[kLayers + 1];
  int count = 0;
  const auto fill = [&](const Layer& layer, int top, int bottom) {
    if (top >= bottom) return;
    std::memcpy(to + (top - area.top), from + (top - layer.drop - first_row),
                static_cast<std::size_t>(bottom - top) * sizeof(Pixel));
  };
  for (int i = column.count - 1; i >= 0; --i) {
    const Layer& layer = column.layers[i];
    int y = layer.top;
    for (int k = 0; k < count && y < layer.bottom; ++k) {
      if (covered[k].bottom <= y) continue;
      fill(layer, y, std::min(covered[k].top, layer.bottom));
      y = std::max(y, covered[k].bottom);
    }
    fill(layer, y, layer.bottom);
    covered[count++] = {layer.top, layer.bottom};
    std::sort(covered, covered + count, [](Rows a, Rows b) { return a.top < b.top; });
  }
  // Rows no writer reached keep Display's pixels.
  int y = area.top;
  const auto keep = [&](int top, int bottom) {
    for (int r = top; r < bottom; ++r) to[r - area.top] = planes.to[r * planes.to_stride + x];
  };
  for (int k = 0; k < count; ++k) {
    keep(y, std::max(y, covered[k].top));
    y = std::max(y, covered[k].bottom);
  }
  keep(y, area.bottom);
}

}  // namespace tolvi
