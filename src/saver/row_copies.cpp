// Row by row, from the last copy reaching a row back to the first: each copy
// fills only what the later ones left uncovered.
#include <algorithm>
#include <cstdint>

#include "saver/copy_kernels.h"
#include "saver/copy_layouts.h"
#include "saver/frame_carry.h"

namespace tolvi {

namespace {

// Frames from this size on have their rows written past the caches: they cannot
// stay there until the next frame anyway (measured in the saver at 1920x1080 and
// 3840x2160: effects 1 and 3 made 5-30 % faster, the more the larger the frame).
constexpr std::int64_t kStreamedBytes = std::int64_t{2} << 20;

}  // namespace

PixelRect RowCopies::make(std::span<const CopyPiece> pieces, const CopyPlanes& planes,
                          PixelRect area, bool kept, const CopyKernels& kernels,
                          const FrameCarry* carry) {
  const int rows = area.bottom - area.top;
  row_start_.assign(static_cast<std::size_t>(rows) + 2, 0);
  // Counting sort of (row, piece) in recorded order: row r's pieces at row_start_[r].
  for (const CopyPiece& p : pieces)
    for (int y = p.dy; y < p.dy + p.h; ++y) ++row_start_[y - area.top + 2];
  for (int r = 2; r <= rows + 1; ++r) row_start_[r] += row_start_[r - 1];
  entries_.resize(row_start_[rows + 1]);
  for (uint32_t i = 0; i < pieces.size(); ++i) {
    const CopyPiece& p = pieces[i];
    for (int y = p.dy; y < p.dy + p.h; ++y) entries_[row_start_[y - area.top + 1]++] = i;
  }
  kept = kept && last_valid_ && last_area_.left == area.left && last_area_.right == area.right &&
         last_area_.top == area.top && last_area_.bottom == area.bottom;
  fills_.clear();
  fill_start_.resize(static_cast<std::size_t>(rows) + 1);
  gaps_.clear();
  gap_start_.resize(static_cast<std::size_t>(rows) + 1);
  for (int r = 0; r < rows; ++r) {
    fill_start_[r] = static_cast<uint32_t>(fills_.size());
    gap_start_[r] = static_cast<uint32_t>(gaps_.size());
    plan_row(pieces, planes, area.top + r, entries_.data() + row_start_[r],
             entries_.data() + row_start_[r + 1], area);
    if (carry != nullptr && carry->stale(area.top + r)) add_gaps(area);
  }
  fill_start_[rows] = static_cast<uint32_t>(fills_.size());
  gap_start_[rows] = static_cast<uint32_t>(gaps_.size());
  PixelRect written{area.left, area.bottom, area.right, area.top};
  const bool streamed =
      std::int64_t{area.right - area.left} * rows * static_cast<std::int64_t>(sizeof(Pixel)) >=
      kStreamedBytes;
  const auto copy = streamed ? kernels.streamed : kernels.run;
  for (int r = 0; r < rows; ++r) {
    if (kept && same_as_last(r)) {
      // As in the frame before, which lent memory may lack.
      if (carry != nullptr) carry->run(area.top + r, area.left, area.right);
      continue;
    }
    written.top = std::min(written.top, area.top + r);
    written.bottom = area.top + r + 1;
    Pixel* const to = planes.to + (area.top + r) * planes.to_stride;
    for (uint32_t f = fill_start_[r]; f < fill_start_[r + 1]; ++f) {
      const Fill& fill = fills_[f];
      copy(to + fill.left, planes.from + (fill.offset + fill.left),
           static_cast<std::size_t>(fill.right - fill.left));
    }
    for (uint32_t g = gap_start_[r]; g < gap_start_[r + 1]; ++g)
      carry->run(area.top + r, gaps_[g].left, gaps_[g].right);
  }
  if (streamed) kernels.finish();
  fills_.swap(last_fills_);
  fill_start_.swap(last_fill_start_);
  last_area_ = area;
  last_valid_ = true;
  return written;
}

// The parts of the row just planned that no copy reaches.
void RowCopies::add_gaps(PixelRect area) {
  int x = area.left;
  for (const Span& s : covered_) {
    if (s.left > x) gaps_.push_back({x, std::min(s.left, area.right)});
    x = std::max(x, s.right);
    if (x >= area.right) return;
  }
  if (x < area.right) gaps_.push_back({x, area.right});
}

bool RowCopies::same_as_last(int row) const {
  const uint32_t first = fill_start_[row], count = fill_start_[row + 1] - first;
  const uint32_t last_first = last_fill_start_[row];
  if (last_fill_start_[row + 1] - last_first != count) return false;
  return std::equal(fills_.begin() + first, fills_.begin() + first + count,
                    last_fills_.begin() + last_first);
}

void RowCopies::plan_row(std::span<const CopyPiece> pieces, const CopyPlanes& planes, int y,
                         const uint32_t* first, const uint32_t* last, PixelRect area) {
  covered_.clear();
  for (const uint32_t* e = last; e != first;) {
    const CopyPiece& p = pieces[*--e];
    const int a = p.dx, b = p.dx + p.w;
    // The source of destination pixel x is planes.from[offset + x].
    const std::ptrdiff_t offset = (p.sy + y - p.dy) * planes.from_stride + p.sx - p.dx;
    int x = a;
    for (const Span& s : covered_) {
      if (s.right <= x) continue;
      if (s.left >= b) break;
      if (s.left > x) fills_.push_back({x, s.left, offset});
      x = s.right;
      if (x >= b) break;
    }
    if (x < b) fills_.push_back({x, b, offset});
    // covered_ |= [a, b), kept sorted and disjoint.
    merged_.clear();
    std::size_t i = 0;
    const std::size_t n = covered_.size();
    while (i < n && covered_[i].right < a) merged_.push_back(covered_[i++]);
    Span joined{a, b};
    for (; i < n && covered_[i].left <= b; ++i) {
      joined.left = std::min(joined.left, covered_[i].left);
      joined.right = std::max(joined.right, covered_[i].right);
    }
    merged_.push_back(joined);
    for (; i < n; ++i) merged_.push_back(covered_[i]);
    covered_.swap(merged_);
    if (covered_.size() == 1 && covered_[0].left <= area.left && covered_[0].right >= area.right)
      return;
  }
}

}  // namespace tolvi
