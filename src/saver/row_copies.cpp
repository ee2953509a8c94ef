// Row by row, from the last copy reaching a row back to the first: each copy
// fills only what the later ones left uncovered.
#include <algorithm>

#include "platform/pixel_copy.h"
#include "saver/copy_layouts.h"

namespace tolvi {

void RowCopies::make(std::span<const CopyPiece> pieces, const CopyPlanes& planes, PixelRect area) {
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
  for (int r = 0; r < rows; ++r) {
    make_row(pieces, planes, area.top + r, entries_.data() + row_start_[r],
             entries_.data() + row_start_[r + 1], area);
  }
}

void RowCopies::make_row(std::span<const CopyPiece> pieces, const CopyPlanes& planes, int y,
                         const uint32_t* first, const uint32_t* last, PixelRect area) {
  Pixel* const to = planes.to + y * planes.to_stride;
  covered_.clear();
  for (const uint32_t* e = last; e != first;) {
    const CopyPiece& p = pieces[*--e];
    const int a = p.dx, b = p.dx + p.w;
    // The source of destination pixel x is planes.from[offset + x].
    const std::ptrdiff_t offset = (p.sy + y - p.dy) * planes.from_stride + p.sx - p.dx;
    const auto fill = [&](int x0, int x1) {
      copy_pixels(to + x0, planes.from + (offset + x0), static_cast<std::size_t>(x1 - x0));
    };
    int x = a;
    for (const Span& s : covered_) {
      if (s.right <= x) continue;
      if (s.left >= b) break;
      if (s.left > x) fill(x, s.left);
      x = s.right;
      if (x >= b) break;
    }
    if (x < b) fill(x, b);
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
