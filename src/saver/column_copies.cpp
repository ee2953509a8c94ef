// Vertical bands made without turning the pictures on their side. Each column
// of the destination keeps its last few writers, each a range of rows shifted
// from one source column. The destination is then made in strips a cache line
// wide, top to bottom, in ranges of rows over which no column changes writer:
// within a range every row of the strip is the same list of runs, each a piece
// of one source row.
#include <algorithm>
#include <cstdint>

#include "platform/pixel_copy.h"
#include "saver/copy_layouts.h"

namespace tolvi {

namespace {

// Columns per strip: one cache line of the destination. The source rows a strip
// reads while its rows are made stay in the first-level cache.
constexpr int kStrip = 16;
// A strip reads a new source row, and writes a new destination row, at every
// row; both are fetched this many rows ahead (a strip's row costs far less
// than a miss to memory).
constexpr int kAheadRows = 16;

void prefetch(const void* address, bool write) {
  if (write) {
    __builtin_prefetch(address, 1);
  } else {
    __builtin_prefetch(address, 0);
  }
}

// An address that may lie outside the pictures: prefetching it does no harm.
const void* address_of(const Pixel* base, std::ptrdiff_t index) {
  return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) +
                                       static_cast<uintptr_t>(index) * sizeof(Pixel));
}

}  // namespace

bool ColumnCopies::suits(std::span<const CopyPiece> pieces, PixelRect area) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const CopyPiece& p = pieces[i];
    if (p.w <= 2) continue;
    const bool whole = p.dx == area.left && p.dy == area.top && p.dx + p.w == area.right &&
                       p.dy + p.h == area.bottom;
    if (i != 0 || !whole) return false;
  }
  return true;
}

bool ColumnCopies::make(std::span<const CopyPiece> pieces, const CopyPlanes& planes,
                        PixelRect area) {
  if (!gather_layers(pieces, planes.from_stride, area)) return false;
  for (int left = area.left; left < area.right;) {
    const int right = std::min(area.right, (left / kStrip + 1) * kStrip);
    make_strip(planes, area.left, left, right, area.top, area.bottom);
    left = right;
  }
  return true;
}

bool ColumnCopies::gather_layers(std::span<const CopyPiece> pieces, std::ptrdiff_t from_stride,
                                 PixelRect area) {
  columns_.assign(static_cast<std::size_t>(area.right - area.left), Column{});
  for (const CopyPiece& p : pieces) {
    const std::ptrdiff_t shift = (p.sy - p.dy) * from_stride + p.sx - p.dx;
    for (int x = p.dx; x < p.dx + p.w; ++x) {
      Column& column = columns_[x - area.left];
      if (column.count == kLayers) return false;
      column.layers[column.count++] = {p.dy, p.dy + p.h, shift + x, p.dy - p.sy, p.sx + x - p.dx};
    }
  }
  return true;
}

// Rows [top, bottom) of the strip [left, right), range by range of rows over
// which no column changes writer; `first` is the column columns_ starts with.
void ColumnCopies::make_strip(const CopyPlanes& planes, int first, int left, int right, int top,
                              int bottom) {
  if (top >= bottom) return;
  breaks_.clear();
  breaks_.push_back(bottom);
  for (int x = left; x < right; ++x) {
    const Column& column = columns_[x - first];
    for (int i = 0; i < column.count; ++i) {
      for (const int y : {column.layers[i].top, column.layers[i].bottom})
        if (y > top && y < bottom) breaks_.push_back(y);
    }
  }
  std::sort(breaks_.begin(), breaks_.end());
  for (const int end : breaks_) {
    if (end <= top) continue;
    collect_runs(first, left, right, top, end);
    make_rows(planes, left, right, top, end);
    top = end;
  }
}

// Rows [top, bottom) of the columns [left, right) from the runs collected for them.
void ColumnCopies::make_rows(const CopyPlanes& planes, int left, int right, int top,
                             int bottom) const {
  if (runs_.empty()) return;
  for (int y = top; y < bottom; ++y) {
    Pixel* const to = planes.to + y * planes.to_stride;
    const std::ptrdiff_t row = y * planes.from_stride;
    // The destination row and the first source row needed kAheadRows rows on.
    const std::ptrdiff_t ahead = y + kAheadRows;
    const std::ptrdiff_t to_ahead = ahead * planes.to_stride;
    const std::ptrdiff_t from_ahead = (ahead - least_drop_) * planes.from_stride + first_source_;
    for (int x = 0; x < right - left; x += kStrip) {
      prefetch(address_of(planes.to, to_ahead + left + x), true);
      prefetch(address_of(planes.from, from_ahead + x), false);
    }
    for (const Run& run : runs_) {
      if (run.n == 1) {
        to[run.x] = planes.from[run.offset + row];
      } else {
        copy_pixels(to + run.x, planes.from + (run.offset + row), static_cast<std::size_t>(run.n));
      }
    }
  }
}

// The runs of rows [top, bottom) of the strip [left, right), over which every
// column has one writer or none; `first` is the column columns_ starts with.
void ColumnCopies::collect_runs(int first, int left, int right, int top, int bottom) {
  runs_.clear();
  least_drop_ = INT32_MAX;
  for (int x = left; x < right; ++x) {
    const Column& column = columns_[x - first];
    for (int i = column.count - 1; i >= 0; --i) {
      const Layer& layer = column.layers[i];
      if (layer.top > top || layer.bottom < bottom) continue;
      if (runs_.empty()) first_source_ = layer.source_x;
      least_drop_ = std::min(least_drop_, layer.drop);
      if (!runs_.empty() && runs_.back().x + runs_.back().n == x &&
          runs_.back().offset + runs_.back().n == layer.offset) {
        ++runs_.back().n;
      } else {
        runs_.push_back({x, 1, layer.offset});
      }
      break;
    }
  }
}

}  // namespace tolvi
