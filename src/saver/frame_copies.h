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

#include <vector>

#include "platform/surface.h"
#include "saver/copy_layouts.h"

namespace tolvi {

class FrameCopies {
 public:
  // Records block_copy(dst, dx, dy, w, h, src, sx, sy); neither surface is touched.
  // A copy covering the whole destination supersedes every copy before it.
  void copy(const Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy);
  // Drops the recorded copies.
  void discard();
  // Makes the recorded copies from `src` into `dst` and forgets them. Pixels of
  // `dst` outside `shown` may be left as they were.
  void flush(Surface& dst, const Surface& src, PixelRect shown);
  bool empty() const { return pieces_.empty(); }

 private:
  struct Sizes {
    int dst_w = 0, dst_h = 0, src_w = 0, src_h = 0;
    bool operator==(const Sizes&) const = default;
  };
  // The pieces cut to `area`, those left empty dropped.
  void cut_to(PixelRect area);
  bool few_writers_per_row(PixelRect area) const;

  std::vector<CopyPiece> pieces_;
  Sizes sizes_;               // of the surfaces the pieces were clipped to
  bool sizes_mixed_ = false;  // pieces clipped to different sizes were recorded
  RowCopies rows_;
  ColumnCopies columns_;
  SourceColumns source_columns_;  // the source of the vertical bands
  BandCopies bands_;
};

}  // namespace tolvi
