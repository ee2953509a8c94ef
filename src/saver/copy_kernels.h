// The inner loops of a frame's copies, built for each width of vector move the
// processor may have (16 bytes everywhere, 32 where it has them) and chosen once,
// when first asked for. Every set leaves exactly the same pixels.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "saver/copy_layouts.h"

namespace tolvi {

// A copy list to be made in recorded order, each piece cut to `area` first.
struct RecordedCopies {
  const CopyPiece* pieces = nullptr;
  std::size_t count = 0;
  CopyPlanes planes{};
  PixelRect area;
  // The source kept a second time in columns of blocks (BlockColumns), or none.
  // A piece reading source columns [x, x + w) with x + w <= column_end[x] finds
  // source pixel (x, y) at blocks[column_at[x] + y * blocks_stride].
  const Pixel* blocks = nullptr;
  const int32_t* column_end = nullptr;
  const std::ptrdiff_t* column_at = nullptr;
  std::ptrdiff_t blocks_stride = 0;
};

// Rows [top, bottom) of a strip of at most 16 destination columns, each column
// made from up to kMaxLayers runs of the source's pixels column by column
// (SourceColumns), oldest first: a pixel holds the newest layer reaching it, and
// keeps its own where none does.
struct TurnedRows {
  static constexpr int kMaxWidth = 16;
  static constexpr int kMaxLayers = 3;
  // Rows [top[c], bottom[c]) of column c are from[offset[c] + y]; none where
  // top[c] >= bottom[c].
  struct Layer {
    alignas(32) int32_t top[kMaxWidth];
    alignas(32) int32_t bottom[kMaxWidth];
    std::ptrdiff_t offset[kMaxWidth];
  };
  Pixel* to = nullptr;  // the strip's first column, destination row 0
  std::ptrdiff_t to_stride = 0;
  const Pixel* from = nullptr;  // SourceColumns::at(), SourceColumns::kSlack readable around it
  Layer layers[kMaxLayers];
  int layer_count = 0;
  // Over rows [whole_top, whole_bottom) every column's newest layer reaches all
  // of it: column c's row y is from[newest[c] + y].
  std::ptrdiff_t newest[kMaxWidth] = {};
  int whole_top = 0, whole_bottom = 0;
  // The same for each quarter of the strip, columns [4 q, 4 q + 4).
  static constexpr int kQuarters = kMaxWidth / 4;
  int quarter_top[kQuarters] = {}, quarter_bottom[kQuarters] = {};
  int width = 0, top = 0, bottom = 0;
  // The next strip's source (its 16 columns, ahead_stride pixels apart), read
  // ahead as the rows go: rows [y, y + 8) of this strip ask for the same rows of it.
  const Pixel* ahead = nullptr;
  std::ptrdiff_t ahead_stride = 0;
};

struct CopyKernels {
  const char* name;
  // Makes the copies one after the other.
  void (*recorded)(const RecordedCopies& copies);
  // Copies n pixels from one run to another (not overlapping).
  void (*run)(Pixel* to, const Pixel* from, std::size_t n);
  // As run, but the whole cache lines of `to` are written past the caches (for
  // frames too large to stay in them until the next); finish() then orders
  // them before any later reading.
  void (*streamed)(Pixel* to, const Pixel* from, std::size_t n);
  // Makes the rows of `count` strips side by side, a few rows of all of them at
  // a time, so a row's lines of them are written one after the other; whole
  // lines of the destination may be written past the caches, which finish()
  // then orders before any later reading. Every strip has the same top and bottom.
  void (*turned)(const TurnedRows* strips, int count);
  void (*finish)();
};

// The widest set this processor runs.
const CopyKernels& copy_kernels();
// Every set this processor runs, narrowest first (for comparing them).
std::vector<const CopyKernels*> runnable_copy_kernels();

// The sets themselves (copy_kernels_*.cpp); the wide one is null where it is not built.
const CopyKernels& sse2_copy_kernels();
const CopyKernels* avx2_copy_kernels();

}  // namespace tolvi
