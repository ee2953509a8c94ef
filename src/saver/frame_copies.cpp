#include "saver/frame_copies.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

namespace tolvi {

namespace {

// Blocks are split between two threads when the area has at least this many rows.
constexpr int kSplitRows = 64;

// Both halves of the area, one per thread.
struct Halves {
  const CopyKernels* kernels;
  RecordedCopies parts[2];
};

void make_half(void* context, int part) {
  const auto* halves = static_cast<const Halves*>(context);
  halves->kernels->recorded(halves->parts[part]);
}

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

PixelRect FrameCopies::flush(Surface& dst, const Surface& src, PixelRect shown) {
  if (pieces_.empty()) {
    discard();
    return {};
  }
  const PixelRect whole{0, 0, dst.width(), dst.height()};
  if (sizes_mixed_ || sizes_ != Sizes{dst.width(), dst.height(), src.width(), src.height()}) {
    // The surfaces changed size since the recording: each copy clipped afresh.
    for (const CopyPiece& p : pieces_) block_copy(dst, p.dx, p.dy, p.w, p.h, src, p.sx, p.sy);
    discard();
    return whole;
  }
  const PixelRect area{std::max(shown.left, 0), std::max(shown.top, 0),
                       std::min(shown.right, dst.width()), std::min(shown.bottom, dst.height())};
  if (area.empty()) {
    discard();
    return {};
  }
  const PixelRect changed = make(dst, src, area);
  discard();
  return changed;
}

PixelRect FrameCopies::make(Surface& dst, const Surface& src, PixelRect area) {
  // Asked before the destination is opened for writing, which changes its stamp.
  const bool kept =
      rows_made_ == Made{dst.stamp(), src.stamp(), std::as_const(dst).pixels().data()};
  rows_made_ = {};
  const CopyPlanes planes{dst.pixels().data(), dst.width(), src.pixels().data(), src.width()};
  if (block_hint_.step > 0) {
    // Blocks: made as recorded, straight from the source's columns of blocks.
    source_columns_.forget();
    if (block_columns_.follow(src, block_hint_.origin, block_hint_.step, block_hint_.width,
                              layout_workers()))
      worker_choice_.restart();  // a new picture or new blocks: threads weighed afresh
    make_in_order(planes, area, &block_columns_);
    return area;
  }
  cut_to(area);
  if (pieces_.empty()) return {};
  if (ColumnCopies::suits(pieces_, area)) {
    block_columns_.forget();
    source_columns_.follow(src, layout_workers());
    if (columns_.make(pieces_, planes, area, source_columns_, *kernels_)) return area;
  }
  if (!few_writers_per_row(area)) {
    make_in_order(planes, area, nullptr);
    return area;
  }
  const PixelRect changed = rows_.make(pieces_, planes, area, kept, *kernels_);
  rows_made_ = {dst.stamp(), src.stamp(), planes.to};
  return changed;
}

void FrameCopies::make_in_order(const CopyPlanes& planes, PixelRect area,
                                const BlockColumns* blocks) {
  RecordedCopies copies;
  copies.pieces = pieces_.data();
  copies.count = pieces_.size();
  copies.planes = planes;
  copies.area = area;
  if (blocks == nullptr) return kernels_->recorded(copies);
  blocks->lend(copies);
  if (workers_wanted_ != 0) return make_blocks(copies, workers_wanted_);
  if (!CopyWorkers::worth_it()) return make_blocks(copies, 1);
  const int threads = worker_choice_.next();
  const auto start = std::chrono::steady_clock::now();
  make_blocks(copies, threads);
  worker_choice_.took(
      threads, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void FrameCopies::make_blocks(const RecordedCopies& copies, int threads) {
  const PixelRect area = copies.area;
  if (threads < 2 || area.bottom - area.top < kSplitRows) return kernels_->recorded(copies);
  // Each thread makes every piece's part in its own rows, still in recorded order.
  Halves halves{kernels_, {copies, copies}};
  const int middle = area.top + (area.bottom - area.top) / 2;
  halves.parts[0].area.bottom = middle;
  halves.parts[1].area.top = middle;
  workers_.run(make_half, &halves);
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
