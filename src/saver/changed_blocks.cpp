/*
 * Compares two lists of copies place by place and keeps the result as one 64-bit mask per row of
 * tiles. compare must run first: it sets the area, the tile width and the masks that cut and
 * changed_rows read. Marking and cutting both place a piece through tile_span, so they agree on
 * the tiles it reaches.
 */
#include "saver/changed_blocks.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace tolvi {

namespace {

// Tiles are whole cache lines wide (16 pixels), counted from the area's left edge.
constexpr int kTileAlign = 16;
// Where more than this share of the copies changed, the copies that did cover
// nearly every tile (measured: 60 % changed, 85-95 % of the tiles; the block
// effects' middle parameters change 80-92 % of their copies each frame), so
// the tiles are not marked. The share is taken from every kSampleStep-th copy.
constexpr double kMostChanged = 0.6;
constexpr std::size_t kSampleStep = 7;

bool same_piece(const CopyPiece& a, const CopyPiece& b) {
  return a.dx == b.dx && a.dy == b.dy && a.w == b.w && a.h == b.h && a.sx == b.sx && a.sy == b.sy;
}

}  // namespace

double ChangedBlocks::compare(std::span<const CopyPiece> before, std::span<const CopyPiece> now,
                              PixelRect area) {
  area_ = area;
  marked_.clear();
  // `marked_` is left empty on this return and cut indexes it by row, so cut must not follow;
  // changed_rows then gives an empty rectangle.
  if (sampled_changes(before, now) > kMostChanged) return 1.0;
  const int across = (area.width() + kTilesAcross - 1) / kTilesAcross;
  // Rounding up both times keeps a row within its mask's 64 bits: an area 1920 wide gives 30, so
  // tiles of 32 pixels, 60 to a row.
  tile_width_ = std::max(1, (across + kTileAlign - 1) / kTileAlign) * kTileAlign;
  const int rows = (area.height() + kTileRows - 1) / kTileRows;
  marked_.assign(static_cast<std::size_t>(std::max(rows, 0)), 0);
  const std::size_t both = std::min(before.size(), now.size());
  for (std::size_t i = 0; i < both; ++i) {
    if (same_piece(before[i], now[i])) continue;
    mark(before[i]);
    mark(now[i]);
  }
  for (std::size_t i = both; i < before.size(); ++i) mark(before[i]);
  for (std::size_t i = both; i < now.size(); ++i) mark(now[i]);
  int64_t count = 0;
  for (const uint64_t row : marked_) count += std::popcount(row);
  const int64_t tiles = int64_t{rows} * ((area.width() + tile_width_ - 1) / tile_width_);
  return tiles > 0 ? static_cast<double>(count) / static_cast<double>(tiles) : 0.0;
}

// Lists of unequal length count as wholly changed, so compare returns before marking; two empty
// lists count as unchanged.
double ChangedBlocks::sampled_changes(std::span<const CopyPiece> before,
                                      std::span<const CopyPiece> now) {
  if (before.size() != now.size()) return 1.0;
  std::size_t changed = 0, sampled = 0;
  for (std::size_t i = 0; i < now.size(); i += kSampleStep, ++sampled)
    changed += same_piece(before[i], now[i]) ? 0 : 1;
  return sampled > 0 ? static_cast<double>(changed) / static_cast<double>(sampled) : 0.0;
}

std::optional<ChangedBlocks::TileSpan> ChangedBlocks::tile_span(const CopyPiece& p) const {
  TileSpan span;
  span.left = std::max(p.dx, area_.left);
  span.right = std::min(p.dx + p.w, area_.right);
  span.top = std::max(p.dy, area_.top);
  span.bottom = std::min(p.dy + p.h, area_.bottom);
  if (span.left >= span.right || span.top >= span.bottom) return std::nullopt;
  // The right edge is exclusive, so the last tile comes from the pixel before it: with tiles of
  // 32, columns 0 to 32 reach tile 0 alone.
  span.bits = tile_bits((span.left - area_.left) / tile_width_,
                        (span.right - 1 - area_.left) / tile_width_);
  span.first_row = (span.top - area_.top) / kTileRows;
  span.last_row = (span.bottom - 1 - area_.top) / kTileRows;
  return span;
}

void ChangedBlocks::mark(const CopyPiece& p) {
  const std::optional<TileSpan> span = tile_span(p);
  if (!span) return;
  for (int r = span->first_row; r <= span->last_row; ++r) marked_[r] |= span->bits;
}

void ChangedBlocks::cut(std::span<const CopyPiece> now, Pieces& out) const {
  out.clear();
  for (const CopyPiece& p : now) {
    const std::optional<TileSpan> span = tile_span(p);
    if (!span) continue;
    const auto [left, top, right, bottom, bits, first_row, last] = *span;
    // Rows of tiles marked alike make one piece for each run of marked tiles.
    for (int r = first_row; r <= last;) {
      const uint64_t marked = marked_[r] & bits;
      int end = r + 1;
      while (end <= last && (marked_[end] & bits) == marked) ++end;
      const int y0 = std::max(top, area_.top + r * kTileRows);
      const int y1 = std::min(bottom, area_.top + end * kTileRows);
      for (uint64_t rest = marked; rest != 0;) {
        const int first = std::countr_zero(rest);
        const int run = std::countr_one(rest >> first);
        // Shifting by 64 is undefined, so a run ending at bit 63 clears the rest directly. With
        // tiles 0, 2 and 3 marked, the runs are 0, then 2 to 3.
        rest &= run + first >= 64 ? 0 : ~uint64_t{0} << (first + run);
        const int x0 = std::max(left, area_.left + first * tile_width_);
        const int x1 = std::min(right, area_.left + (first + run) * tile_width_);
        // The source corner moves as far as the destination corner: a piece with dx 40 and sx 100,
        // cut to start at 64, reads from 124.
        out.push_back({x0, y0, x1 - x0, y1 - y0, p.sx + x0 - p.dx, p.sy + y0 - p.dy});
      }
      r = end;
    }
  }
}

PixelRect ChangedBlocks::changed_rows() const {
  const auto first = std::find_if(marked_.begin(), marked_.end(), [](uint64_t r) { return r; });
  if (first == marked_.end()) return {};
  const auto last = std::find_if(marked_.rbegin(), marked_.rend(), [](uint64_t r) { return r; });
  const int top = area_.top + static_cast<int>(first - marked_.begin()) * kTileRows;
  // `last` counts from the end, so this is the number of unmarked rows after the last marked one:
  // of five rows with 1 and 3 marked it is 1, putting the bottom 32 pixels below the area's top.
  const int rows_after = static_cast<int>(last - marked_.rbegin());
  const int bottom = area_.top + (static_cast<int>(marked_.size()) - rows_after) * kTileRows;
  return {area_.left, top, area_.right, std::min(bottom, area_.bottom)};
}

}  // namespace tolvi
