// The pixels a frame's copies leave alone, when the frame is made into lent
// memory (lent_frame.h): brought from the frame before wherever that memory is
// stale. Each way of making the copies finds those pixels its own way: the rows
// resolve them as they go, the vertical bands per column, and the copies made
// in recorded order through CoverMask.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/pixel_rect.h"
#include "saver/copy_layouts.h"
#include "saver/lent_frame.h"

namespace tolvi {

// The pixels of the frame before, carried into the memory `into` lends.
class FrameCarry {
 public:
  explicit FrameCarry(const LentFrame& into) : into_(into) {}

  // The stale rows, [top(), bottom()).
  int top() const { return into_.stale_top; }
  int bottom() const { return into_.stale_bottom; }
  bool stale(int y) const { return y >= top() && y < bottom(); }
  // Pixels [left, right) of row y from the frame before, where the row is stale.
  void run(int y, int left, int right) const;
  // The pixels of `rect` in stale rows from the frame before.
  void rect(PixelRect rect) const;

 private:
  LentFrame into_;
};

// Which pixels of an area a copy list reaches, a bit each, so that the rest of
// the stale rows can be carried after the copies are made in recorded order.
class CoverMask {
 public:
  // Marks what `pieces` (cut to `area` or not) reach in `area`'s rows
  // [carry.top, carry.bottom).
  void mark(std::span<const CopyPiece> pieces, PixelRect area, const FrameCarry& carry);
  // Carries every pixel of the stale rows of `area` left unmarked; the marks go.
  void carry_rest(PixelRect area, const FrameCarry& carry);

 private:
  int words_ = 0;  // per row
  int top_ = 0;    // the first row marked
  std::vector<uint64_t> bits_;
};

}  // namespace tolvi
