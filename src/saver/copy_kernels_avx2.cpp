// The copy kernels in 32-byte moves, for processors that have them. Only the
// functions marked for AVX2 use it, so the rest of the program runs anywhere.
#include "saver/copy_kernels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#define TOLVI_HAVE_AVX2_KERNELS 1
#include <immintrin.h>
#endif

namespace tolvi {

#if defined(TOLVI_HAVE_AVX2_KERNELS)

namespace {

#define TOLVI_KERNEL __attribute__((target("avx2")))

TOLVI_KERNEL inline __m256i load8(const Pixel* from) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}
TOLVI_KERNEL inline void store8(Pixel* to, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v);
}
// `to` on a 32-byte boundary.
TOLVI_KERNEL inline void store8a(Pixel* to, __m256i v) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(to), v);
}
TOLVI_KERNEL inline __m128i load4(const Pixel* from) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}
TOLVI_KERNEL inline void store4(Pixel* to, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
}

// n pixels: 32-byte moves, the last one overlapping the one before it; long
// runs store to whole aligned 32 bytes after a first unaligned move.
TOLVI_KERNEL void copy_run(Pixel* to, const Pixel* from, std::size_t n) {
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    return;
  }
  if (n < 8) {
    const __m128i a = load4(from), b = load4(from + n - 4);
    store4(to, a);
    store4(to + n - 4, b);
    return;
  }
  if (n <= 16) {
    const __m256i a = load8(from), b = load8(from + n - 8);
    store8(to, a);
    store8(to + n - 8, b);
    return;
  }
  store8(to, load8(from));
  // The first pixel after `to` at a 32-byte boundary: 1 to 8 pixels on.
  std::size_t i = 8 - (reinterpret_cast<std::uintptr_t>(to) & 31) / sizeof(Pixel);
  for (; i + 32 <= n; i += 32) {
    const __m256i a = load8(from + i), b = load8(from + i + 8);
    const __m256i c = load8(from + i + 16), d = load8(from + i + 24);
    store8a(to + i, a);
    store8a(to + i + 8, b);
    store8a(to + i + 16, c);
    store8a(to + i + 24, d);
  }
  for (; i + 8 <= n; i += 8) store8a(to + i, load8(from + i));
  if (i < n) store8(to + n - 8, load8(from + n - 8));
}

// n pixels as copy_run, every whole 64-byte line of `to` among them streamed.
TOLVI_KERNEL void stream_run(Pixel* to, const Pixel* from, std::size_t n) {
  constexpr std::size_t kLine = 64 / sizeof(Pixel);
  const std::size_t head =
      (kLine - (reinterpret_cast<std::uintptr_t>(to) & 63) / sizeof(Pixel)) % kLine;
  if (n < head + kLine) return copy_run(to, from, n);
  if (head > 0) copy_run(to, from, head);
  std::size_t i = head;
  for (; i + kLine <= n; i += kLine) {
    const __m256i a = load8(from + i), b = load8(from + i + 8);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to + i), a);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to + i + 8), b);
  }
  if (i < n) copy_run(to + i, from + i, n - i);
}

// The block rows' moves: 32 bytes, up to four to a row.
struct Moves {
  using Vector = __m256i;
  static constexpr int kPixels = 8;
  static constexpr int kMostMoves = 4;
  TOLVI_KERNEL static Vector load(const Pixel* from) { return load8(from); }
  TOLVI_KERNEL static void store(Pixel* to, Vector v) { store8(to, v); }
  TOLVI_KERNEL static void run(Pixel* to, const Pixel* from, std::size_t n) {
    copy_run(to, from, n);
  }
};

#include "saver/block_rows.inc"
#include "saver/recorded_copies.inc"

// Eight runs of eight pixels (column c's at col[c]) turned into eight rows:
// row r holds col[0][r] ... col[7][r].
TOLVI_KERNEL inline void turn_8x8(const Pixel* const* col, __m256i* row) {
  const __m256i r0 = load8(col[0]), r1 = load8(col[1]), r2 = load8(col[2]), r3 = load8(col[3]);
  const __m256i r4 = load8(col[4]), r5 = load8(col[5]), r6 = load8(col[6]), r7 = load8(col[7]);
  const __m256i t0 = _mm256_unpacklo_epi32(r0, r1), t1 = _mm256_unpackhi_epi32(r0, r1);
  const __m256i t2 = _mm256_unpacklo_epi32(r2, r3), t3 = _mm256_unpackhi_epi32(r2, r3);
  const __m256i t4 = _mm256_unpacklo_epi32(r4, r5), t5 = _mm256_unpackhi_epi32(r4, r5);
  const __m256i t6 = _mm256_unpacklo_epi32(r6, r7), t7 = _mm256_unpackhi_epi32(r6, r7);
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  row[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  row[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  row[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  row[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  row[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  row[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  row[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  row[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// Rows turned at a time.
constexpr int kRows = 8;

// Eight rows of a strip whose columns all come from their newest layer: two 8 x 8
// turns, then each row's line written past the caches when it is one whole
// line; the next strip's source for these rows asked for, and every 16 rows
// this strip's own a little further down.
TOLVI_KERNEL inline void turn_whole_rows(const TurnedRows& job, int y, const Pixel* const* col) {
  ask_ahead(job, y);
  ask_near(job, y, col);
  __m256i left[8], right[8];
  turn_8x8(col, left);
  turn_8x8(col + 8, right);
  Pixel* to = job.to + y * job.to_stride;
  for (int r = 0; r < kRows; ++r, to += job.to_stride) {
    if (starts_line(to)) {
      _mm256_stream_si256(reinterpret_cast<__m256i*>(to), left[r]);
      _mm256_stream_si256(reinterpret_cast<__m256i*>(to + 8), right[r]);
    } else {
      store8(to, left[r]);
      store8(to + 8, right[r]);
    }
  }
}

// Lanes of the eight columns from `first` whose layer reaches row y.
TOLVI_KERNEL inline __m256i reaches(const TurnedRows::Layer& layer, int first, __m256i y) {
  const __m256i top = _mm256_load_si256(reinterpret_cast<const __m256i*>(layer.top + first));
  const __m256i bottom = _mm256_load_si256(reinterpret_cast<const __m256i*>(layer.bottom + first));
  const __m256i above_top = _mm256_cmpgt_epi32(top, y);
  return _mm256_andnot_si256(above_top, _mm256_cmpgt_epi32(bottom, y));
}

// Whether every column of the strip's half h (columns [8 h, 8 h + 8)) has its
// newest layer reach all of rows [y, y + kRows).
TOLVI_KERNEL inline bool half_is_newest(const TurnedRows& job, int y, int h) {
  const int top = std::max(job.quarter_top[2 * h], job.quarter_top[2 * h + 1]);
  const int bottom = std::min(job.quarter_bottom[2 * h], job.quarter_bottom[2 * h + 1]);
  return y >= top && y + kRows <= bottom;
}

// How much of rows [y, y + n) of half h's columns `layer` reaches: none of them
// in any column, all of them in every column, or some.
TOLVI_KERNEL inline Meets half_meets(const TurnedRows::Layer& layer, int h, int y, int n) {
  const __m256i top = _mm256_load_si256(reinterpret_cast<const __m256i*>(layer.top + 8 * h));
  const __m256i bottom = _mm256_load_si256(reinterpret_cast<const __m256i*>(layer.bottom + 8 * h));
  const __m256i first = _mm256_set1_epi32(y), end = _mm256_set1_epi32(y + n);
  const __m256i some = _mm256_and_si256(
      _mm256_and_si256(_mm256_cmpgt_epi32(end, top), _mm256_cmpgt_epi32(bottom, first)),
      _mm256_cmpgt_epi32(bottom, top));
  if (_mm256_testz_si256(some, some)) return Meets::kNone;
  const __m256i short_of =
      _mm256_or_si256(_mm256_cmpgt_epi32(top, first), _mm256_cmpgt_epi32(end, bottom));
  return _mm256_testz_si256(short_of, short_of) ? Meets::kAll : Meets::kSome;
}

// Rows [y, y + n), n <= 8, of a strip 16 wide, half by half: a half whose
// columns' newest layers reach all the rows is turned from them alone, one no
// layer reaches is left as it is; in any other each layer meeting it is turned
// and laid over the rows it reaches, from the newest one reaching all of them
// (or else from the half's pixels read).
TOLVI_KERNEL void turn_layered_rows(const TurnedRows& job, int y, int n) {
  alignas(32) static const Pixel kNothing[kRows] = {};
  Pixel* const to = job.to + y * job.to_stride;
  // The rows after these, which are mostly made this way too, are asked for.
  for (int r = kRows; r < 2 * kRows && y + r < job.bottom; ++r)
    _mm_prefetch(reinterpret_cast<const char*>(to + r * job.to_stride), _MM_HINT_T0);
  for (int h = 0; h < 2; ++h) {
    Pixel* const half_to = to + 8 * h;
    __m256i rows[8];
    if (half_is_newest(job, y, h)) {
      const Pixel* col[8];
      for (int c = 0; c < 8; ++c) col[c] = job.from + (job.newest[8 * h + c] + y);
      turn_8x8(col, rows);
      for (int r = 0; r < n; ++r) store8(half_to + r * job.to_stride, rows[r]);
      continue;
    }
    // The layers meeting the half's rows; the first of them, where it reaches
    // all the rows, hides those before it.
    int laid[TurnedRows::kMaxLayers];
    bool covered = false;
    const int laid_count = layers_to_lay(
        job.layer_count, [&](int k) TOLVI_KERNEL { return half_meets(job.layers[k], h, y, n); },
        laid, covered);
    if (laid_count == 0) continue;  // the half keeps its pixels in these rows
    if (!covered)
      for (int r = 0; r < n; ++r) rows[r] = load8(half_to + r * job.to_stride);
    for (int j = 0; j < laid_count; ++j) {
      const TurnedRows::Layer& layer = job.layers[laid[j]];
      const Pixel* col[8];
      for (int c = 0; c < 8; ++c) col[c] = layer_run(job, layer, 8 * h + c, y, n, kNothing);
      __m256i turned[8];
      turn_8x8(col, turned);
      if (j == 0 && covered) {
        for (int r = 0; r < n; ++r) rows[r] = turned[r];
        continue;
      }
      for (int r = 0; r < n; ++r)
        rows[r] =
            _mm256_blendv_epi8(rows[r], turned[r], reaches(layer, 8 * h, _mm256_set1_epi32(y + r)));
    }
    for (int r = 0; r < n; ++r) store8(half_to + r * job.to_stride, rows[r]);
  }
}

// Rows [y, y + n) of one strip, n <= kRows.
TOLVI_KERNEL inline void turn_block(const TurnedRows& job, int y, int n) {
  if (job.width != TurnedRows::kMaxWidth) return turn_rows_plainly(job, y, y + n);
  if (n < kRows || y < job.whole_top || y + kRows > job.whole_bottom)
    return turn_layered_rows(job, y, n);
  const Pixel* col[16];
  for (int c = 0; c < 16; ++c) col[c] = job.from + (job.newest[c] + y);
  turn_whole_rows(job, y, col);
}

TOLVI_KERNEL void make_turned(const TurnedRows* strips, int count) {
  const int top = strips[0].top, bottom = strips[0].bottom;
  for (int y = top; y < bottom; y += kRows) {
    const int n = bottom - y < kRows ? bottom - y : kRows;
    for (int s = 0; s < count; ++s) turn_block(strips[s], y, n);
  }
}

TOLVI_KERNEL void finish() {
  _mm_sfence();
}

#undef TOLVI_KERNEL

constexpr CopyKernels kAvx2{"avx2", make_recorded, copy_run, stream_run, make_turned, finish};

}  // namespace

const CopyKernels* avx2_copy_kernels() {
  return &kAvx2;
}

#else

const CopyKernels* avx2_copy_kernels() {
  return nullptr;
}

#endif

}  // namespace tolvi
