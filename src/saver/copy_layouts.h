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
#include "saver/copy_workers.h"

namespace tolvi {

struct RecordedCopies;
struct CopyKernels;
class FrameCarry;
struct TurnedRows;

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
// `area` is written once. A row whose runs are those it had in the last frame
// made here needs no work when the destination still holds that frame
// (`kept`: nothing else wrote it since, and the source is unchanged). With a
// `carry`, every pixel no copy reaches (a whole row, where it needs no work) is
// carried from the frame before.
class RowCopies {
 public:
  // Returns the rows it wrote, from the first to the last.
  PixelRect make(std::span<const CopyPiece> pieces, const CopyPlanes& planes, PixelRect area,
                 bool kept, const CopyKernels& kernels, const FrameCarry* carry = nullptr);

 private:
  struct Span {
    int left, right;
  };
  // Destination pixels [left, right) of a row from the source at offset + x.
  struct Fill {
    int left, right;
    std::ptrdiff_t offset;
    bool operator==(const Fill&) const = default;
  };
  // Appends row y's fills, the last writer's first.
  void plan_row(std::span<const CopyPiece> pieces, const CopyPlanes& planes, int y,
                const uint32_t* first, const uint32_t* last, PixelRect area);
  void add_gaps(PixelRect area);
  bool same_as_last(int row) const;
  std::vector<uint32_t> row_start_;
  std::vector<uint32_t> entries_;
  std::vector<Span> covered_;
  std::vector<Span> merged_;
  // This frame's fills and the last one's, fill_start_[r] the first of row r.
  std::vector<Fill> fills_, last_fills_;
  std::vector<uint32_t> fill_start_, last_fill_start_;
  // This frame's pixels no copy reaches, in the rows to be carried, gap_start_[r] row r's first.
  std::vector<Span> gaps_;
  std::vector<uint32_t> gap_start_;
  PixelRect last_area_;
  bool last_valid_ = false;
};

// Gives `store` n pixels (of no particular value). Grown, it takes room for an eighth
// more, so that the arrangements of one picture (blocks of every size, columns) fit
// in the room the first of them took.
inline void size_store(PixelVector& store, std::size_t n) {
  if (n > store.capacity()) {
    store.clear();
    store.shrink_to_fit();
    store.reserve(n + n / 8);
  }
  store.resize(n);
}

// Runs part(0) here and part(1) on `workers` (both here when there are none), and
// returns when both are done.
template <class Part>
void run_in_two(CopyWorkers* workers, Part& part) {
  if (!workers) {
    part(0);
    part(1);
    return;
  }
  workers->run([](void* context, int half) { (*static_cast<Part*>(context))(half); }, &part);
}

// A picture's pixels column by column, kept while the picture is unchanged:
// the source of the vertical bands, whose columns are then runs of memory. It
// is kept in `store`, which BlockColumns may share: only one of them holds it
// at a time, so the second arrangement of the picture costs one picture's memory.
class SourceColumns {
 public:
  explicit SourceColumns(PixelVector& store) : store_(&store) {}
  // Pixels readable before the first column and past the last, for reads of
  // whole vectors.
  static constexpr int kSlack = 8;
  // Brings the copy up to date with `picture` (a whole turn, once per picture),
  // half of it on `workers` when given.
  void follow(const Surface& picture, CopyWorkers* workers = nullptr);
  // The store is given to another arrangement; the next follow builds afresh.
  void forget() { width_ = height_ = -1; }
  // Pixel (x, y) of the picture is at()[x * height() + y].
  const Pixel* at() const { return store_->data() + kSlack; }
  int height() const { return height_; }

 private:
  PixelVector* store_;
  int width_ = -1, height_ = -1;
  uint64_t stamp_ = 0;
};

// Copy lists of pieces at most two columns wide (vertical bands), each reading
// the same columns it writes, after at most one copy covering the whole area
// (and at least one band).
// Each destination column is resolved into its last few writers; the area is
// then made in strips of one cache line of each row, two side by side, top to
// bottom, from the source's columns, eight rows by eight columns at a time: the
// source is read as runs of memory and the destination written two lines at a time. Where every
// column's newest writer reaches the rows they are turned once, elsewhere once
// per writer. False, with nothing made, when a list does not fit that shape.
class ColumnCopies {
 public:
  static bool suits(std::span<const CopyPiece> pieces, PixelRect area);
  bool make(std::span<const CopyPiece> pieces, const CopyPlanes& planes, PixelRect area,
            const SourceColumns& source, const CopyKernels& kernels);
  // After make: carries the rows of each column that none of its writers reaches.
  void carry_rest(PixelRect area, const FrameCarry& carry) const;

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
  // Gives `rows` the writers of the strip of columns [left, right).
  void plan_strip(TurnedRows& rows, int left, int right, PixelRect area,
                  const SourceColumns& source) const;
  std::vector<Column> columns_;
};

// A picture's pixels kept a second time in columns of blocks, kept while the
// picture and the columns are unchanged: column k holds source columns
// [origin + k step, origin + k step + width) row after row, so the rows of a
// block the block effects copy are one run of memory. Kept in `store`, which
// SourceColumns may share.
class BlockColumns {
 public:
  explicit BlockColumns(PixelVector& store) : store_(&store) {}
  // Brings the arrangement up to date, half of it on `workers` when given; true when
  // it was built afresh.
  bool follow(const Surface& picture, int origin, int step, int width,
              CopyWorkers* workers = nullptr);
  // Lets `copies` read whole blocks from here.
  void lend(RecordedCopies& copies) const;
  // The store is given to another arrangement; the next follow builds afresh.
  void forget() { width_ = height_ = -1; }

 private:
  void build_tables();
  PixelVector* store_;
  std::vector<int32_t> column_end_;
  std::vector<std::ptrdiff_t> column_at_;
  int width_ = -1, height_ = -1, origin_ = 0, step_ = 0, strip_ = 0;
  uint64_t stamp_ = 0;
};

}  // namespace tolvi
