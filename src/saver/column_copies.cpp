// Vertical bands made from the source's columns.
#include <algorithm>
#include <cstdint>

#include "saver/copy_kernels.h"
#include "saver/copy_layouts.h"

namespace tolvi {

namespace {

// The source is turned on its side in bands of this many columns.
constexpr int kTurnBand = 64;
// Columns per strip: one cache line of each destination row.
constexpr int kStrip = TurnedRows::kMaxWidth;

// The first column after `x` where a strip starts: strips start where a
// destination row's cache line does in row 0.
int next_strip(const Pixel* row0, int x) {
  const auto address = reinterpret_cast<std::uintptr_t>(row0 + x);
  const int into_line = static_cast<int>((address & 63) / sizeof(Pixel));
  return x + kStrip - into_line % kStrip;
}

}  // namespace

void SourceColumns::follow(const Surface& picture) {
  if (picture.width() == width_ && picture.height() == height_ && picture.stamp() == stamp_) return;
  width_ = picture.width();
  height_ = picture.height();
  size_store(*store_, static_cast<std::size_t>(width_) * height_ + kSlack);
  Pixel* const columns = store_->data();
  const std::ptrdiff_t stride = width_;
  const Pixel* const from = picture.pixels().data();
  // Band by band of columns, so the band's rows are read whole and its columns
  // written while they stay in cache.
  for (int x0 = 0; x0 < width_; x0 += kTurnBand) {
    const int x1 = std::min(width_, x0 + kTurnBand);
    for (int y = 0; y < height_; ++y) {
      const Pixel* row = from + y * stride;
      for (int x = x0; x < x1; ++x) columns[static_cast<std::size_t>(x) * height_ + y] = row[x];
    }
  }
  stamp_ = picture.stamp();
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
                        const SourceColumns& source, const CopyKernels& kernels) {
  if (!gather_layers(pieces, area)) return false;
  for (int left = area.left; left < area.right;) {
    const int right = std::min(area.right, next_strip(planes.to, left));
    make_strip(planes, left, right, area, source, kernels);
    left = right;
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

// The strip range by range of rows over which no column changes writer.
void ColumnCopies::make_strip(const CopyPlanes& planes, int left, int right, PixelRect area,
                              const SourceColumns& source, const CopyKernels& kernels) {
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
  TurnedRows rows;
  rows.to = planes.to + left;
  rows.to_stride = planes.to_stride;
  rows.from = source.at();
  rows.offsets = offsets_;
  rows.width = right - left;
  int top = area.top;
  for (const int bottom : breaks_) {
    if (bottom <= top) continue;
    choose_writers(area.left, left, right, top, bottom, source);
    rows.top = top;
    rows.bottom = bottom;
    kernels.turned(rows);
    top = bottom;
  }
}

// For each column of the strip, its newest writer over all of rows [top, bottom).
void ColumnCopies::choose_writers(int first, int left, int right, int top, int bottom,
                                  const SourceColumns& source) {
  std::fill(offsets_, offsets_ + (right - left), TurnedRows::kNoWriter);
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

}  // namespace tolvi
