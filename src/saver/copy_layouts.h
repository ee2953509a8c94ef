// The ways FrameCopies makes a frame's recorded copies, each suited to one shape
// of copy list, and what they share. Every one ends with each destination pixel
// holding what the last copy reaching it would have left, as if the copies had
// been made one after the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/surface.h"

namespace tolvi {

// A copy of w x h pixels from (sx, sy) of the source to (dx, dy) of the
// destination, already clipped to both surfaces (and to the part made).
struct CopyPiece {
  int dx, dy, w, h, sx, sy;
};

// The columns [left, right) of the rows [top, bottom).
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return left >= right || top >= bottom; }
};

// Where the pixels are: the source's pixel (x, y) is from[y * from_stride + x].
struct CopyPlanes {
  Pixel* to;
  std::ptrdiff_t to_stride;
  const Pixel* from;
  std::ptrdiff_t from_stride;
};

// Copy lists with few copies reaching each row (bands of rows, a whole-picture
// copy): every row is resolved from its last writer back, so each pixel of
// `area` is written once.
class RowCopies {
 public:
  void make(std::span<const CopyPiece> pieces, const CopyPlanes& planes, PixelRect area);

 private:
  struct Span {
    int left, right;
  };
  void make_row(std::span<const CopyPiece> pieces, const CopyPlanes& planes, int y,
                const uint32_t* first, const uint32_t* last, PixelRect area);
  std::vector<uint32_t> row_start_;
  std::vector<uint32_t> entries_;
  std::vector<Span> covered_;
  std::vector<Span> merged_;
};

// Copy lists of pieces at most two columns wide (vertical bands), each reading
// the same columns it writes, after at most one copy covering the whole area.
// The area is made in strips a few cache lines wide: the strip of the source
// is turned on its side into a buffer that stays in cache, each destination
// column is made there from its last writers back as one run of memory per
// writer, and the result is turned back into the destination. Source and
// destination are each read or written once, a row of the strip at a time.
// False, with nothing made, when a list does not fit that shape.
class ColumnCopies {
 public:
  static bool suits(std::span<const CopyPiece> pieces, PixelRect area);
  bool make(std::span<const CopyPiece> pieces, const CopyPlanes& planes, PixelRect area);

 private:
  static constexpr int kLayers = 3;
  // Rows [top, bottom) of a column come from the same column of the source,
  // `drop` rows higher up.
  struct Layer {
    int top, bottom, drop;
  };
  struct Column {
    int count;
    Layer layers[kLayers];  // oldest first
  };
  bool gather_layers(std::span<const CopyPiece> pieces, PixelRect area);
  void make_strip(const CopyPlanes& planes, int left, int right, PixelRect area);
  // Column `x` of the strip buffer made from its writers (source column at
  // `from`, holding source rows from `first_row` on) over Display's own pixels.
  void make_column(const CopyPlanes& planes, int x, const Pixel* from, int first_row,
                   PixelRect area, Pixel* to) const;
  std::vector<Column> columns_;
  std::vector<Pixel> source_;  // a strip of the source, column by column
  std::vector<Pixel> made_;    // the strip of the destination, likewise
};

// Any other list, blocks above all: the copies are made in recorded order one
// band of destination rows at a time, so a band stays in cache while it is made.
class BandCopies {
 public:
  void make(std::span<const CopyPiece> pieces, const CopyPlanes& planes);

 private:
  void sort_into_bands(std::span<const CopyPiece> pieces);
  std::vector<uint32_t> band_start_;
  std::vector<uint32_t> order_;
};

}  // namespace tolvi
