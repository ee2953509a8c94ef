#include "saver/frame_copies.h"

#include <algorithm>
#include <cstdint>

namespace tolvi {

namespace {

// Rows are resolved one by one while no more copies than this reach a row on
// average; blocks, with a copy per column of blocks in every row, are made by band.
constexpr int64_t kRowWriters = 16;

}  // namespace

void FrameCopies::read_in_block_columns(int origin, int step, int width) {
  block_hint_ = {origin, step, width};
}

void FrameCopies::discard() {
  pieces_.clear();
  sizes_mixed_ = false;
  block_hint_ = {};
}

void FrameCopies::flush(Surface& dst, const Surface& src, PixelRect shown) {
  if (pieces_.empty()) return;
  if (sizes_mixed_ || sizes_ != Sizes{dst.width(), dst.height(), src.width(), src.height()}) {
    // The surfaces changed size since the recording: each copy clipped afresh.
    for (const CopyPiece& p : pieces_) block_copy(dst, p.dx, p.dy, p.w, p.h, src, p.sx, p.sy);
    return discard();
  }
  const PixelRect area{std::max(shown.left, 0), std::max(shown.top, 0),
                       std::min(shown.right, dst.width()), std::min(shown.bottom, dst.height())};
  if (area.empty()) return discard();
  const CopyPlanes planes{dst.pixels().data(), dst.width(), src.pixels().data(), src.width()};
  if (block_hint_.step > 0) {
    // Blocks: made as recorded, straight from the source's columns of blocks.
    source_columns_.release();
    block_columns_.follow(src, block_hint_.origin, block_hint_.step, block_hint_.width);
    make_in_order(planes, area, &block_columns_);
    return discard();
  }
  cut_to(area);
  if (pieces_.empty()) return discard();
  if (ColumnCopies::suits(pieces_, area)) {
    block_columns_.release();
    source_columns_.follow(src);
    if (columns_.make(pieces_, planes, area, source_columns_, *kernels_)) return discard();
  }
  if (few_writers_per_row(area)) {
    rows_.make(pieces_, planes, area);
  } else {
    make_in_order(planes, area, nullptr);
  }
  discard();
}

void FrameCopies::make_in_order(const CopyPlanes& planes, PixelRect area,
                                const BlockColumns* blocks) {
  RecordedCopies copies;
  copies.pieces = pieces_.data();
  copies.count = pieces_.size();
  copies.planes = planes;
  copies.area = area;
  if (blocks != nullptr) blocks->lend(copies);
  kernels_->recorded(copies);
}

void FrameCopies::cut_to(PixelRect area) {
  std::size_t kept = 0;
  for (CopyPiece p : pieces_) {
    const int left = std::max(p.dx, area.left), right = std::min(p.dx + p.w, area.right);
    const int top = std::max(p.dy, area.top), bottom = std::min(p.dy + p.h, area.bottom);
    if (left >= right || top >= bottom) continue;
    pieces_[kept++] = {
        left, top, right - left, bottom - top, p.sx + left - p.dx, p.sy + top - p.dy};
  }
  pieces_.resize(kept);
}

bool FrameCopies::few_writers_per_row(PixelRect area) const {
  int64_t rows = 0;
  for (const CopyPiece& p : pieces_) rows += p.h;
  return rows <= kRowWriters * (area.bottom - area.top);
}

}  // namespace tolvi
