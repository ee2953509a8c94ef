// Block copies held back and then made band by band of destination rows.
//
// The blocks of the block effects are copied column by column, so every row of
// a copy lands on a new cache line and often a new page of the destination, with
// nothing for the hardware to prefetch. Recorded instead and made one band of
// rows at a time, each band stays in cache. (The two-pixel columns of the vertical
// bands are instead made between column mirrors of the surfaces: replay_columns.)
//
// The result is the same as making each copy at once: copies in different bands
// write different pixels, and within a band they are made in the order they
// were recorded, so every pixel still ends with the last copy that reached it.
// The source must not change between recording and replay. Recording allocates
// nothing once the vectors have grown to a frame's worth of pieces.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/surface.h"
#include "saver/column_mirror.h"

namespace tolvi {

class BandedCopies {
 public:
  // Records block_copy(dst, dx, dy, w, h, src, sx, sy), clipped now to the
  // surfaces' sizes; neither surface is touched.
  void add(const Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy);
  void clear();
  bool empty() const { return pieces_.empty(); }

  // Makes the recorded copies from `src` into `dst`, band by band of rows from
  // the top and in recorded order within a band, then forgets them.
  void replay(Surface& dst, const Surface& src);
  // As replay, into and from column mirrors of the two surfaces, in recorded
  // order (pieces a few columns wide are then runs of memory on both sides).
  // False, with nothing made, when the mirrors' sizes are not those recorded.
  bool replay_columns(ColumnMirror& dst, const ColumnMirror& src);

 private:
  // A copy of w x h pixels from (sx, sy) of the source to (dx, dy) of the destination.
  struct Piece {
    int dx, dy, w, h, sx, sy;
  };
  struct Sizes {
    int dst_w = 0, dst_h = 0, src_w = 0, src_h = 0;
    bool operator==(const Sizes&) const = default;
  };

  // Sorts the pieces' indices by band into order_, band b at band_start_[b].
  void sort_into_bands(int shift);
  // Each piece through block_copy, for surfaces whose size changed since the recording.
  void replay_clipped(Surface& dst, const Surface& src) const;
  static void prefetch(const Piece& p, int top, int bottom, const Pixel* to,
                       std::ptrdiff_t to_stride, const Pixel* from, std::ptrdiff_t from_stride);

  std::vector<Piece> pieces_;
  Sizes sizes_;               // of the surfaces the pieces were clipped to
  bool sizes_mixed_ = false;  // pieces clipped to different sizes were recorded
  std::vector<uint32_t> band_start_;
  std::vector<uint32_t> order_;
};

}  // namespace tolvi
