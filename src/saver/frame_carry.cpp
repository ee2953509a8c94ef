/*
 * Copies stale pixels from the previous frame into the lent memory, either by run and rectangle or
 * wherever a bit mask shows that no copy lands. For the mask, mark sets a bit per reached pixel
 * and carry_rest then copies the runs of clear bits. Both need the same area and carry, since the
 * rows and words are laid out from them.
 */
#include "saver/frame_carry.h"

#include <algorithm>
#include <bit>

#include "platform/pixel_copy.h"

namespace tolvi {

namespace {

constexpr int kWordBits = 64;

// Bits [from, to) of a word, 0 <= from < to <= 64.
uint64_t bit_run(int from, int to) {
  // A shift by 64 is undefined, so a run up to the word's end is handled apart. bit_run(2, 5) sets
  // bits 2, 3 and 4.
  const uint64_t upto = to == kWordBits ? ~uint64_t{0} : (uint64_t{1} << to) - 1;
  return upto & ~((uint64_t{1} << from) - 1);
}

}  // namespace

void FrameCarry::run(int y, int left, int right) const {
  if (!stale(y) || left >= right) return;
  copy_pixels(into_.to + y * into_.to_stride + left, into_.last + y * into_.last_stride + left,
              static_cast<std::size_t>(right - left));
}

void FrameCarry::rect(PixelRect r) const {
  const int first = std::max(r.top, top()), end = std::min(r.bottom, bottom());
  for (int y = first; y < end; ++y) run(y, r.left, r.right);
}

void CoverMask::mark(std::span<const CopyPiece> pieces, PixelRect area, const FrameCarry& carry) {
  top_ = std::max(area.top, carry.top());
  const int bottom = std::min(area.bottom, carry.bottom());
  words_ = (area.width() + kWordBits - 1) / kWordBits;
  const std::size_t size = static_cast<std::size_t>(std::max(bottom - top_, 0)) * words_;
  // Nothing is cleared here: new words come zeroed and carry_rest zeroes the used ones. Marks left
  // over from another frame would keep stale pixels from being carried.
  if (bits_.size() < size) bits_.resize(size);
  for (const CopyPiece& p : pieces) {
    const int y0 = std::max(p.dy, top_), y1 = std::min(p.dy + p.h, bottom);
    const int x0 = std::max(p.dx, area.left) - area.left;
    const int x1 = std::min(p.dx + p.w, area.right) - area.left;
    if (y0 >= y1 || x0 >= x1) continue;
    const int first = x0 / kWordBits, last = (x1 - 1) / kWordBits;
    uint64_t* row = bits_.data() + static_cast<std::size_t>(y0 - top_) * words_;
    if (first == last) {
      // A block: one word, or two, per row.
      const uint64_t bits = bit_run(x0 % kWordBits, (x1 - 1) % kWordBits + 1);
      for (int y = y0; y < y1; ++y, row += words_) row[first] |= bits;
      continue;
    }
    const uint64_t head = bit_run(x0 % kWordBits, kWordBits);
    const uint64_t tail = bit_run(0, (x1 - 1) % kWordBits + 1);
    if (last == first + 1) {
      for (int y = y0; y < y1; ++y, row += words_) {
        row[first] |= head;
        row[last] |= tail;
      }
      continue;
    }
    // Columns 60 to 199 take bits 60 to 63 of word 0, all of words 1 and 2, and bits 0 to 7 of
    // word 3.
    for (int y = y0; y < y1; ++y, row += words_) {
      row[first] |= head;
      std::fill(row + first + 1, row + last, ~uint64_t{0});
      row[last] |= tail;
    }
  }
}

void CoverMask::carry_rest(PixelRect area, const FrameCarry& carry) {
  const int bottom = std::min(area.bottom, carry.bottom());
  const int width = area.width();
  for (int y = top_; y < bottom; ++y) {
    uint64_t* row = bits_.data() + static_cast<std::size_t>(y - top_) * words_;
    for (int w = 0; w < words_; ++w) {
      const int base = w * kWordBits;
      uint64_t open = ~row[w];
      row[w] = 0;
      // The last word may reach past the area: at a width of 100, word 1 keeps only its low 36
      // bits.
      if (base + kWordBits > width) open &= bit_run(0, width - base);
      while (open != 0) {
        const int from = std::countr_zero(open);
        // Open bits 3 to 6 give from 3 and to 7, one run of four pixels; a run crossing a word
        // boundary is carried in two pieces.
        const int to = from + std::countr_one(open >> from);
        carry.run(y, area.left + base + from, area.left + base + std::min(to, kWordBits));
        open = to >= kWordBits ? 0 : open & ~bit_run(from, to);
      }
    }
  }
}

}  // namespace tolvi
