// What of a frame of blocks needs making when the destination still holds the
// frame before, made from the same source with a list of copies of the same kind.
//
// A pixel's final value depends only on the copies reaching it, in their order.
// Where the copies at each place in the two lists are the same or reach the
// pixel in neither, the pixel is left as the frame before left it. So the area
// is split into tiles, every tile that a copy differing from the one before at
// its place reaches (where it is now or where it was) is marked, and only the
// marked tiles are made again, with every copy reaching them, in order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/pixel_rect.h"
#include "saver/copy_layouts.h"
#include "saver/default_init_allocator.h"

namespace tolvi {

class ChangedBlocks {
 public:
  using Pieces = std::vector<CopyPiece, DefaultInitAllocator<CopyPiece>>;
  // Rows of a tile; a row of tiles covers the area's width in at most 64 tiles.
  static constexpr int kTileRows = 8;
  static constexpr int kTilesAcross = 64;

  // Marks the tiles of `area` where `now` may leave other pixels than `before`
  // left. Returns the share of the area's tiles marked (0 to 1), or 1 with
  // nothing marked where most of the copies changed (the whole area is then
  // to be made again).
  double compare(std::span<const CopyPiece> before, std::span<const CopyPiece> now, PixelRect area);
  // The pieces of `now` cut to the marked tiles, in order (a piece reaching
  // several runs of them in several pieces); those reaching none left out.
  void cut(std::span<const CopyPiece> now, Pieces& out) const;
  // The rows of the area holding a marked tile, from the first to the last
  // (empty when none).
  PixelRect changed_rows() const;

 private:
  // The share of a sample of the copies that differ from the one before at their place.
  static double sampled_changes(std::span<const CopyPiece> before, std::span<const CopyPiece> now);
  // A piece cut to the area, and the tiles it reaches: bits of a row's tiles,
  // rows of tiles [first_row, last_row].
  struct TileSpan {
    int left, top, right, bottom;
    uint64_t bits;
    int first_row, last_row;
  };
  // None where the piece lies outside the area.
  std::optional<TileSpan> tile_span(const CopyPiece& p) const;
  void mark(const CopyPiece& p);
  // Tiles [first, last] of a row as bits.
  static uint64_t tile_bits(int first, int last) {
    return (~uint64_t{0} >> (63 - last)) & (~uint64_t{0} << first);
  }
  PixelRect area_;
  int tile_width_ = 1;
  std::vector<uint64_t> marked_;  // a row of tiles each, bit k for tile k
};

}  // namespace tolvi
