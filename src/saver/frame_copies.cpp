#include "saver/frame_copies.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <utility>

namespace tolvi {

namespace {

// Blocks are split between two threads when the area has at least this many rows.
constexpr int kSplitRows = 64;

// Blocks are made in parts of about this many pixels of copies (a twentieth of
// a 3840 x 2160 frame, some 0.5 ms on one thread), with the stop asked between parts.
constexpr int64_t kPartPixels = int64_t{1} << 19;

// How a frame's blocks are made in parts: `pieces` each, the stop asked of `ask`
// by the flushing thread only, and told to the other thread by `stop`.
struct Parts {
  const CopyKernels* kernels;
  std::size_t pieces;
  const FrameCopies::StopAsk* ask;
  std::atomic<bool> stop{false};
};

// Makes `copies` part by part, leaving off at a part's end once the stop is
// asked for, by this thread or the other; false then.
bool make_parts(Parts& parts, const RecordedCopies& copies, bool asking) {
  RecordedCopies part = copies;
  for (std::size_t first = 0; first < copies.count; first += parts.pieces) {
    if (first > 0) {
      if (parts.stop.load(std::memory_order_relaxed)) return false;
      if (asking && (*parts.ask)()) {
        parts.stop.store(true, std::memory_order_relaxed);
        return false;
      }
    }
    part.pieces = copies.pieces + first;
    part.count = std::min(parts.pieces, copies.count - first);
    parts.kernels->recorded(part);
  }
  return true;
}

// Both halves of the area, one per thread; the caller's thread asks for the stop.
struct Halves {
  Parts* parts;
  RecordedCopies halves[2];
};

void make_half(void* context, int half) {
  auto* halves = static_cast<Halves*>(context);
  make_parts(*halves->parts, halves->halves[half], half == 0 && halves->parts->ask != nullptr);
}

// Rows are resolved one by one while no more copies than this reach a row on
// average; blocks, with a copy per column of blocks in every row, are made by band.
constexpr int64_t kRowWriters = 16;

// Blocks are made again whole, not only where they changed, when more than this
// share of the frame changed: cutting them would save little.
constexpr double kRemakeShare = 0.9;
// After a frame of blocks that changed nearly all over, this many are made whole
// without comparing them: at the block effects' middle parameters every frame
// does, and the comparison would cost some 5 % of a frame made in the caches.
constexpr int kFramesNotCompared = 3;

}  // namespace

void FrameCopies::read_in_block_columns(int origin, int step, int width) {
  block_hint_ = {origin, step, width};
}

void FrameCopies::discard() {
  pieces_.clear();
  sizes_mixed_ = false;
  block_hint_ = {};
}

PixelRect FrameCopies::flush(Surface& dst, const Surface& src, PixelRect shown,
                             const StopAsk* stop_if) {
  stopped_ = false;
  if (pieces_.empty()) {
    discard();
    return {};
  }
  const PixelRect whole{0, 0, dst.width(), dst.height()};
  if (sizes_mixed_ || sizes_ != sizes_of(dst, src)) {
    // The surfaces changed size since the recording: each copy clipped afresh.
    for (const CopyPiece& p : pieces_) block_copy(dst, p.dx, p.dy, p.w, p.h, src, p.sx, p.sy);
    discard();
    return whole;
  }
  const PixelRect area = inside(shown, whole);
  if (area.empty()) {
    discard();
    return {};
  }
  // Asked before the destination is opened for writing, which changes its stamp.
  const bool kept = rows_made_ == made_into(dst, src, false);
  blocks_kept_ = blocks_made_.made == made_into(dst, src, false);
  const CopyPlanes planes{dst.pixels().data(), dst.width(), src.pixels().data(), src.width()};
  stop_if_ = stop_if;
  const PixelRect changed = make(dst, planes, src, area, kept, nullptr);
  stop_if_ = nullptr;
  if (!stopped_) discard();  // a stopped frame's copies are kept for another flush
  return changed;
}

std::optional<PixelRect> FrameCopies::flush(const LentFrame& into, const Surface& dst,
                                            const Surface& src, PixelRect shown) {
  stopped_ = false;
  if (!pieces_.empty() && (sizes_mixed_ || sizes_ != sizes_of(dst, src))) return std::nullopt;
  const PixelRect area = inside(inside(shown, into.area), {0, 0, dst.width(), dst.height()});
  if (block_hint_.step > 0) return flush_blocks(into, dst, src, area);
  const FrameCarry carry(into);
  PixelRect changed;
  if (pieces_.empty()) {
    carry.rect(area);  // the frame before, unchanged
  } else if (!area.empty()) {
    // The frame before is the one to be kept, wherever it was made.
    Made before = rows_made_;
    before.lent = true;
    const bool kept = before == made_into(dst, src, true);
    const CopyPlanes planes{into.to, into.to_stride, src.pixels().data(), src.width()};
    changed = make(dst, planes, src, area, kept, &carry);
  }
  discard();
  return changed;
}

std::optional<PixelRect> FrameCopies::flush_blocks(const LentFrame& into, const Surface& dst,
                                                   const Surface& src, PixelRect area) {
  // The block effects leave gaps all over the frame (a quarter of it at their
  // largest amplitudes, in some 200,000 runs at 1920 x 1080): carried one by one
  // from another buffer they cost more than the frame made in Display and
  // copied whole (measured 0.5-2.3 ms against 0.7-1.1 ms). So blocks go only
  // into memory holding the frame before wherever they are made.
  if (into.stale_top < into.stale_bottom && into.stale_top < area.bottom &&
      into.stale_bottom > area.top)
    return std::nullopt;
  PixelRect changed;
  if (!pieces_.empty() && !area.empty()) {
    // The lent memory holds the frame last made, so the blocks it was made
    // from are kept there if nothing but those copies wrote Display since
    // (which a present of anything else would have done).
    const Made last = blocks_made_.made;
    blocks_kept_ = last.pixels != nullptr && last.dst_stamp == dst.stamp() &&
                   last.src_stamp == src.stamp() && last.pixels == dst.pixels().data();
    const CopyPlanes planes{into.to, into.to_stride, src.pixels().data(), src.width()};
    rows_made_ = {};
    changed = make_blocks_into(dst, planes, src, area, true);
  }
  discard();
  return changed;
}

PixelRect FrameCopies::inside(PixelRect a, PixelRect b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

FrameCopies::Made FrameCopies::made_into(const Surface& dst, const Surface& src, bool lent) {
  return {dst.stamp(), src.stamp(), dst.pixels().data(), lent};
}

PixelRect FrameCopies::make(const Surface& dst, const CopyPlanes& planes, const Surface& src,
                            PixelRect area, bool kept, const FrameCarry* carry) {
  rows_made_ = {};
  if (block_hint_.step > 0) return make_blocks_into(dst, planes, src, area, false);
  blocks_made_ = {};
  cut_to(area);
  if (pieces_.empty()) {
    if (carry != nullptr) carry->rect(area);
    return {};
  }
  if (ColumnCopies::suits(pieces_, area)) {
    block_columns_.forget();
    source_columns_.follow(src, layout_workers());
    if (columns_.make(pieces_, planes, area, source_columns_, *kernels_)) {
      if (carry != nullptr) columns_.carry_rest(area, *carry);
      return area;
    }
  }
  if (!few_writers_per_row(area)) {
    make_in_order(pieces_, planes, area, nullptr, carry);
    return area;
  }
  const PixelRect changed = rows_.make(pieces_, planes, area, kept, *kernels_, carry);
  rows_made_ = made_into(dst, src, carry != nullptr);
  return changed;
}

PixelRect FrameCopies::make_blocks_into(const Surface& dst, const CopyPlanes& planes,
                                        const Surface& src, PixelRect area, bool lent) {
  source_columns_.forget();
  const bool fresh = block_columns_.follow(src, block_hint_.origin, block_hint_.step,
                                           block_hint_.width, layout_workers());
  if (fresh) worker_choice_.restart();  // a new picture or new blocks: threads weighed afresh
  return make_changed_blocks(dst, planes, src, area, fresh, lent);
}

PixelRect FrameCopies::make_changed_blocks(const Surface& dst, const CopyPlanes& planes,
                                           const Surface& src, PixelRect area, bool fresh,
                                           bool lent) {
  const BlocksMade before = blocks_made_;
  blocks_made_ = {};
  const bool kept = blocks_kept_ && !fresh && before.sizes == sizes_ &&
                    before.hint == block_hint_ && before.area == area;
  std::span<const CopyPiece> pieces = pieces_;
  PixelRect changed = area;
  if (!kept) compare_wait_ = 0;
  if (kept && compare_wait_ > 0) {
    --compare_wait_;
  } else if (kept && changed_.compare(last_blocks_, pieces_, area) > kRemakeShare) {
    compare_wait_ = kFramesNotCompared;
  } else if (kept) {
    changed_.cut(pieces_, changed_pieces_);
    pieces = changed_pieces_;
    changed = changed_.changed_rows();
  }
  // Blocks: made as recorded, straight from the source's columns of blocks.
  make_in_order(pieces, planes, area, &block_columns_, nullptr);
  // A stopped frame leaves blocks_made_ empty: the next one is made whole.
  if (stopped_) return area;
  last_blocks_.swap(pieces_);
  blocks_made_ = {made_into(dst, src, lent), sizes_, block_hint_, area};
  return changed;
}

void FrameCopies::make_in_order(std::span<const CopyPiece> pieces, const CopyPlanes& planes,
                                PixelRect area, const BlockColumns* blocks,
                                const FrameCarry* carry) {
  if (carry != nullptr) {
    // What the copies reach is told apart from what they leave before they are
    // made, and the rest carried once they are.
    cover_.mark(pieces, area, *carry);
    make_in_order(pieces, planes, area, blocks, nullptr);
    return cover_.carry_rest(area, *carry);
  }
  RecordedCopies copies;
  copies.pieces = pieces.data();
  copies.count = pieces.size();
  copies.planes = planes;
  copies.area = area;
  if (blocks == nullptr) return kernels_->recorded(copies);
  blocks->lend(copies);
  // The threads are weighed frame by frame unless they are set or not worth it.
  const bool weighed = workers_wanted_ == 0 && CopyWorkers::worth_it();
  const int threads = workers_wanted_ != 0 ? workers_wanted_ : weighed ? worker_choice_.next() : 1;
  const auto start = std::chrono::steady_clock::now();
  stopped_ = !make_blocks(copies, threads);
  if (!weighed || stopped_) return;  // a part of a frame says nothing of the threads
  worker_choice_.took(
      threads, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

bool FrameCopies::make_blocks(const RecordedCopies& copies, int threads) {
  const PixelRect area = copies.area;
  Parts parts{kernels_, stop_if_ != nullptr ? part_pieces(copies.count) : copies.count, stop_if_};
  if (threads < 2 || area.bottom - area.top < kSplitRows)
    return make_parts(parts, copies, stop_if_ != nullptr);
  // Each thread makes every piece's part in its own rows, still in recorded
  // order, and as many parts of the pieces.
  Halves halves{&parts, {copies, copies}};
  const int middle = area.top + (area.bottom - area.top) / 2;
  halves.halves[0].area.bottom = middle;
  halves.halves[1].area.top = middle;
  workers_.run(make_half, &halves);
  return !parts.stop.load(std::memory_order_relaxed);
}

std::size_t FrameCopies::part_pieces(std::size_t count) const {
  const int64_t block = int64_t{block_hint_.width} * block_hint_.width;
  const int64_t parts = std::max<int64_t>(1, static_cast<int64_t>(count) * block / kPartPixels);
  return (count + static_cast<std::size_t>(parts) - 1) / static_cast<std::size_t>(parts);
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
