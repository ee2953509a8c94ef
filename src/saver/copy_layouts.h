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

// Copy lists of pieces at most two columns wide (vertical bands), after at most
// one copy covering the whole area: every column is resolved from its last
// writers, and the frame is made in narrow strips row by row, so the source
// is read and the destination written in runs of memory. False, with nothing
// made, when a column has more writers than it can keep apart.
class ColumnCopies {
 public:
  static bool suits(std::span<const CopyPiece> pieces, PixelRect area);
  bool make(std::span<const CopyPiece> pieces, const CopyPlanes& planes, PixelRect area);

 private:
  static constexpr int kLayers = 3;
  // Rows [top, bottom) of a column come from offset + y * from_stride of the
  // source: source column `source_x`, `drop` rows above the destination's.
  struct Layer {
    int top, bottom;
    std::ptrdiff_t offset;
    int drop, source_x;
  };
  struct Column {
    int count;
    Layer layers[kLayers];  // oldest first
  };
  // Destination columns [x, x + n) of a row come from the source at offset + y * from_stride.
  struct Run {
    int x, n;
    std::ptrdiff_t offset;
  };
  bool gather_layers(std::span<const CopyPiece> pieces, std::ptrdiff_t from_stride, PixelRect area);
  void make_strip(const CopyPlanes& planes, int first, int left, int right, int top, int bottom);
  void make_rows(const CopyPlanes& planes, int left, int right, int top, int bottom) const;
  void collect_runs(int first, int left, int right, int top, int bottom);
  std::vector<Column> columns_;
  std::vector<int> breaks_;
  std::vector<Run> runs_;
  int least_drop_ = 0;    // of the runs: the first source row each destination row needs
  int first_source_ = 0;  // the source column of the first run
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
