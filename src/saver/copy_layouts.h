// The ways FrameCopies makes a frame's recorded copies, each suited to one shape
// of copy list, and what they share. Every one ends with each destination pixel
// holding what the last copy reaching it would have left, as if the copies had
// been made one after the other.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/pixel_rect.h"
#include "platform/surface.h"

namespace tolvi {

struct RecordedCopies;
struct CopyKernels;

// A copy of w x h pixels from (sx, sy) of the source to (dx, dy) of the
// destination, already clipped to both surfaces (and to the part made).
struct CopyPiece {
  int dx, dy, w, h, sx, sy;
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

// A picture's pixels column by column, kept while the picture is unchanged:
// the source of the vertical bands, whose columns are then runs of memory.
class SourceColumns {
 public:
  // Brings the copy up to date with `picture` (a whole turn, once per picture).
  void follow(const Surface& picture);
  // Gives the memory back; the next follow builds afresh.
  void release();
  // Pixel (x, y) of the picture is at()[x * height() + y].
  const Pixel* at() const { return columns_.data(); }
  int height() const { return height_; }

 private:
  std::vector<Pixel, PixelAllocator<Pixel>> columns_;
  int width_ = -1, height_ = -1;
  uint64_t stamp_ = 0;
};

// Copy lists of pieces at most two columns wide (vertical bands), each reading
// the same columns it writes, after at most one copy covering the whole area.
// Each destination column is resolved into its last few writers; the area is
// then made in strips of one cache line of each row, top to bottom, in ranges
// of rows where no column changes writer, eight rows by eight columns at a
// time from the source's columns: the source is read as runs of memory and the
// destination written a line at a time. False, with nothing made, when a list
// does not fit that shape.
class ColumnCopies {
 public:
  static bool suits(std::span<const CopyPiece> pieces, PixelRect area);
  bool make(std::span<const CopyPiece> pieces, const CopyPlanes& planes, PixelRect area,
            const SourceColumns& source, const CopyKernels& kernels);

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
  void make_strip(const CopyPlanes& planes, int left, int right, PixelRect area,
                  const SourceColumns& source, const CopyKernels& kernels);
  void choose_writers(int first, int left, int right, int top, int bottom,
                      const SourceColumns& source);
  std::vector<Column> columns_;
  std::vector<int> breaks_;
  // Per column of the strip: the writer's source column starts this far into
  // SourceColumns::at() for destination row 0, or TurnedRows::kNoWriter.
  std::ptrdiff_t offsets_[16] = {};
};

// A picture's pixels kept a second time in columns of blocks, kept while the
// picture and the columns are unchanged: column k holds source columns
// [origin + k step, origin + k step + width) row after row, so the rows of a
// block the block effects copy are one run of memory.
class BlockColumns {
 public:
  void follow(const Surface& picture, int origin, int step, int width);
  // Lets `copies` read whole blocks from here.
  void lend(RecordedCopies& copies) const;
  // Gives the memory back; the next follow builds afresh.
  void release();

 private:
  void build_tables();
  PixelVector pixels_;
  std::vector<int32_t> column_end_;
  std::vector<std::ptrdiff_t> column_at_;
  int width_ = -1, height_ = -1, origin_ = 0, step_ = 0, strip_ = 0;
  uint64_t stamp_ = 0;
};

}  // namespace tolvi
