// The copies of one frame, from the picture into the screen picture, held back
// until the frame is made whole.
//
// A frame's final image is fully determined by its list of copies: every pixel
// ends with the last copy that reached it. So the copies are only recorded as
// the frame is drawn, and made in one pass just before the frame is shown,
// each destination run computed once from its last writer, and only inside the
// part that is on the screen. Nothing may read the destination or change the
// source between recording and making; the owner of the frame either makes the
// copies (flush) or drops them (discard). Recording allocates nothing once the
// list has grown to a frame's worth of pieces.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/surface.h"
#include "saver/changed_blocks.h"
#include "saver/copy_kernels.h"
#include "saver/copy_layouts.h"
#include "saver/copy_workers.h"
#include "saver/default_init_allocator.h"
#include "saver/frame_carry.h"
#include "saver/lent_frame.h"

namespace tolvi {

class FrameCopies {
 public:
  // Records block_copy(dst, dx, dy, w, h, src, sx, sy); neither surface is touched.
  // A copy covering the whole destination supersedes every copy before it.
  void copy(const Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy) {
    record(sizes_of(dst, src), dx, dy, w, h, sx, sy);
  }
  // One w x h copy from (sx, sy) to (dx, dy).
  struct BlockCopy {
    int dx, dy, sx, sy;
  };
  // A column's blocks, grown with no values written.
  using BlockList = std::vector<BlockCopy, DefaultInitAllocator<BlockCopy>>;
  // Records copy(dst, b.dx, b.dy, w, h, src, b.sx, b.sy) for each block in turn.
  void copy_blocks(const Surface& dst, std::span<const BlockCopy> blocks, int w, int h,
                   const Surface& src) {
    const Sizes sizes = sizes_of(dst, src);
    if (pieces_.empty() || sizes != sizes_ || w >= sizes.dst_w || h >= sizes.dst_h) {
      for (const BlockCopy& b : blocks) record(sizes, b.dx, b.dy, w, h, b.sx, b.sy);
      return;
    }
    // None can cover the whole destination, and the sizes are those recorded.
    const std::size_t first = pieces_.size();
    pieces_.resize(first + blocks.size());
    CopyPiece* out = pieces_.data() + first;
    // Most blocks lie wholly inside both surfaces (but in the outer columns and rows).
    const auto fits = [](int at, int len, int limit) {
      return static_cast<unsigned>(at) <= static_cast<unsigned>(limit - len);
    };
    const bool sized = w > 0 && h > 0 && w <= sizes.src_w && h <= sizes.src_h;
    for (const BlockCopy& b : blocks) {
      if (sized && fits(b.dx, w, sizes.dst_w) && fits(b.sx, w, sizes.src_w) &&
          fits(b.dy, h, sizes.dst_h) && fits(b.sy, h, sizes.src_h)) {
        *out++ = {b.dx, b.dy, w, h, b.sx, b.sy};
        continue;
      }
      int dx = b.dx, dy = b.dy, sx = b.sx, sy = b.sy, cw = w, ch = h;
      clip(dx, sx, cw, sizes.dst_w, sizes.src_w);
      clip(dy, sy, ch, sizes.dst_h, sizes.src_h);
      *out = {dx, dy, cw, ch, sx, sy};
      out += cw > 0 && ch > 0 ? 1 : 0;
    }
    pieces_.resize(static_cast<std::size_t>(out - pieces_.data()));
  }
  // Tells that the copies of this frame read the source mostly in whole blocks
  // of columns [origin + k step, origin + k step + width), k = 0, 1, ...: the
  // source is then kept a second time in that arrangement while it is unchanged.
  void read_in_block_columns(int origin, int step, int width);
  // Drops the recorded copies (and what read_in_block_columns told).
  void discard();
  // Asked between the parts of a large frame of blocks (cheaply: a few times a
  // frame, from the thread that flushes); true stops the frame there.
  using StopAsk = std::function<bool()>;
  // Makes the recorded copies from `src` into `dst` and forgets them. Pixels of
  // `dst` outside `shown` may be left as they were. Returns the rows of `dst`
  // it may have changed ([top, bottom), empty when none). With `stop_if`, a
  // frame may be left partly made (stopped()).
  PixelRect flush(Surface& dst, const Surface& src, PixelRect shown,
                  const StopAsk* stop_if = nullptr);
  // Whether the last flush into `dst` was stopped by its StopAsk: `dst` then
  // holds part of the frame, which must not be shown, and the copies are kept,
  // to be flushed again (which makes the whole frame) or discarded.
  bool stopped() const { return stopped_; }
  // As flush, but the frame is made into lent memory instead of `dst`, which is
  // left untouched: inside `shown` and the memory's area, `into` ends holding
  // the frame, the pixels no copy reaches carried from the frame before where
  // `into` names them stale. Nothing (the copies kept for a flush into `dst`)
  // when the surfaces changed size since the copies were recorded, or when the
  // copies are blocks (read_in_block_columns) and `into` is stale in the part
  // made: their many gaps are cheaper kept by `dst` itself than carried.
  std::optional<PixelRect> flush(const LentFrame& into, const Surface& dst, const Surface& src,
                                 PixelRect shown);
  bool empty() const { return pieces_.empty(); }
  // The kernels the copies are made with (copy_kernels() unless told otherwise).
  void use_kernels(const CopyKernels& kernels) { kernels_ = &kernels; }
  // How many threads make the blocks: 1, 2, or 0 (the default) for two where a
  // second core is there and they prove worth their CPU (WorkerChoice).
  void use_workers(int count) { workers_wanted_ = count; }

 private:
  struct Sizes {
    int dst_w = 0, dst_h = 0, src_w = 0, src_h = 0;
    bool operator==(const Sizes&) const = default;
  };
  static Sizes sizes_of(const Surface& dst, const Surface& src) {
    return {dst.width(), dst.height(), src.width(), src.height()};
  }
  void record(const Sizes& sizes, int dx, int dy, int w, int h, int sx, int sy) {
    clip(dx, sx, w, sizes.dst_w, sizes.src_w);
    clip(dy, sy, h, sizes.dst_h, sizes.src_h);
    if (dx == 0 && dy == 0 && w == sizes.dst_w && h == sizes.dst_h) {
      pieces_.clear();
      sizes_mixed_ = false;
    }
    if (pieces_.empty()) {
      sizes_ = sizes;
    } else if (sizes != sizes_) {
      sizes_mixed_ = true;
    }
    if (w <= 0 || h <= 0) return;
    pieces_.push_back({dx, dy, w, h, sx, sy});
  }
  // clip_span, where the compiler sees it.
  static void clip(int& d, int& s, int& len, int d_limit, int s_limit) {
    int shift = d < s ? -d : -s;
    if (shift < 0) shift = 0;
    d += shift;
    s += shift;
    len -= shift;
    if (len > d_limit - d) len = d_limit - d;
    if (len > s_limit - s) len = s_limit - s;
  }
  // Makes the pieces inside `area` of `planes`, the destination's pixels (and
  // with a carry, lent memory for `dst`); returns the rows it changed.
  PixelRect make(const Surface& dst, const CopyPlanes& planes, const Surface& src, PixelRect area,
                 bool kept, const FrameCarry* carry);
  static PixelRect inside(PixelRect a, PixelRect b);
  // The pieces cut to `area`, those left empty dropped.
  void cut_to(PixelRect area);
  bool few_writers_per_row(PixelRect area) const;
  // The blocks from their columns, only where they differ from the frame before
  // when the destination still holds it; returns the rows it changed.
  PixelRect make_changed_blocks(const Surface& dst, const CopyPlanes& planes, const Surface& src,
                                PixelRect area, bool fresh, bool lent);
  // The blocks into `planes`, lent memory for `dst` when `lent`, from the
  // source's columns of blocks; returns the rows it changed.
  PixelRect make_blocks_into(const Surface& dst, const CopyPlanes& planes, const Surface& src,
                             PixelRect area, bool lent);
  // flush(into, ...) for blocks, into memory that holds the frame before in `area`.
  std::optional<PixelRect> flush_blocks(const LentFrame& into, const Surface& dst,
                                        const Surface& src, PixelRect area);
  // The pieces one after the other, each cut to `area` as it is made.
  void make_in_order(std::span<const CopyPiece> pieces, const CopyPlanes& planes, PixelRect area,
                     const BlockColumns* blocks, const FrameCarry* carry);
  // Who builds half of a new arrangement of the source: the second thread wherever
  // there is a second core (same work, in half the time, once per picture), unless
  // one thread was asked for.
  CopyWorkers* layout_workers() {
    return workers_wanted_ != 1 && CopyWorkers::worth_it() ? &workers_ : nullptr;
  }
  // The blocks in recorded order on `threads` threads, in parts with the stop
  // asked between them; false when it stopped.
  bool make_blocks(const RecordedCopies& copies, int threads);
  // How many pieces a part of the blocks has, of `count` pieces in all.
  std::size_t part_pieces(std::size_t count) const;
  struct BlockHint {
    int origin = 0, step = 0, width = 0;
    bool operator==(const BlockHint&) const = default;
  };

  std::vector<CopyPiece, DefaultInitAllocator<CopyPiece>> pieces_;
  Sizes sizes_;               // of the surfaces the pieces were clipped to
  bool sizes_mixed_ = false;  // pieces clipped to different sizes were recorded
  RowCopies rows_;
  // What the rows were last made into: the destination's stamp just after,
  // the source's, the destination's pixels, and whether they went to lent
  // memory instead (the destination then lacks that frame).
  struct Made {
    uint64_t dst_stamp = 0, src_stamp = 0;
    const Pixel* pixels = nullptr;
    bool lent = false;
    bool operator==(const Made&) const = default;
  };
  static Made made_into(const Surface& dst, const Surface& src, bool lent);
  Made rows_made_;
  // The blocks last made into the destination, and into what, from where, inside
  // what part; blocks_kept_ tells, at a flush, that the destination still holds them.
  struct BlocksMade {
    Made made;
    Sizes sizes;
    BlockHint hint;
    PixelRect area;
    bool operator==(const BlocksMade&) const = default;
  };
  BlocksMade blocks_made_;
  bool blocks_kept_ = false;
  std::vector<CopyPiece, DefaultInitAllocator<CopyPiece>> last_blocks_;
  ChangedBlocks changed_;
  int compare_wait_ = 0;  // frames of blocks still to be made whole without comparing
  ChangedBlocks::Pieces changed_pieces_;
  ColumnCopies columns_;
  PixelVector layout_store_;  // the source arranged for the vertical bands or the blocks
  SourceColumns source_columns_{layout_store_};
  BlockColumns block_columns_{layout_store_};
  BlockHint block_hint_;  // none while step is 0
  const CopyKernels* kernels_ = &copy_kernels();
  int workers_wanted_ = 0;
  CopyWorkers workers_;
  WorkerChoice worker_choice_;
  CoverMask cover_;                   // what copies made in recorded order reach, for a carry
  const StopAsk* stop_if_ = nullptr;  // during a flush into the destination
  bool stopped_ = false;
};

}  // namespace tolvi
