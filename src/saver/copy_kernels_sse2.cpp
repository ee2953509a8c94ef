// The copy kernels in 16-byte moves, which every processor the program is built
// for has (plain element copies where the compiler offers no SSE2).
#include "saver/copy_kernels.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/pixel_copy.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvi {

namespace {

#define TOLVI_KERNEL

#if defined(__SSE2__)

inline __m128i load4(const Pixel* from) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}
inline void store4(Pixel* to, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
}

// The block rows' moves: 16 bytes, up to eight to a row.
struct Moves {
  using Vector = __m128i;
  static constexpr int kPixels = 4;
  static constexpr int kMostMoves = 8;
  static Vector load(const Pixel* from) { return load4(from); }
  static void store(Pixel* to, Vector v) { store4(to, v); }
  static void run(Pixel* to, const Pixel* from, std::size_t n) { copy_pixels(to, from, n); }
};

#include "saver/block_rows.inc"

#else

constexpr int kAheadRows = 0;

void copy_block_rows(Pixel* to, std::ptrdiff_t to_stride, const Pixel* from,
                     std::ptrdiff_t from_stride, int w, int h, int) {
  const auto n = static_cast<std::size_t>(w);
  for (int y = 0; y < h; ++y, to += to_stride, from += from_stride) copy_pixels(to, from, n);
}

#endif

#include "saver/recorded_copies.inc"

#if defined(__SSE2__)

// Four runs of four pixels (column c's at col[c]) turned into four rows.
inline void turn_4x4(const Pixel* const* col, __m128i* row) {
  const __m128i a = load4(col[0]), b = load4(col[1]), c = load4(col[2]), d = load4(col[3]);
  const __m128i ab_lo = _mm_unpacklo_epi32(a, b), cd_lo = _mm_unpacklo_epi32(c, d);
  const __m128i ab_hi = _mm_unpackhi_epi32(a, b), cd_hi = _mm_unpackhi_epi32(c, d);
  row[0] = _mm_unpacklo_epi64(ab_lo, cd_lo);
  row[1] = _mm_unpackhi_epi64(ab_lo, cd_lo);
  row[2] = _mm_unpacklo_epi64(ab_hi, cd_hi);
  row[3] = _mm_unpackhi_epi64(ab_hi, cd_hi);
}

// Rows turned at a time: one 4 x 4 turn's rows.
constexpr int kRows = 4;
// Rows made at a time where every column's newest layer reaches them all.
constexpr int kWholeRows = 8;

// Eight rows of a strip whose columns all come from their newest layer: for each
// four of them four 4 x 4 turns, then each row's line written past the caches
// when it is one whole line; a line of the next strip's source asked for per
// row, and every 16 rows this strip's own a little further down.
void turn_whole_rows(const TurnedRows& job, int y, const Pixel* const* col) {
  if (job.ahead != nullptr)
    for (int r = 0; r < kWholeRows; ++r)
      _mm_prefetch(reinterpret_cast<const char*>(job.ahead + 16 * (y + r)), _MM_HINT_T0);
  ask_near(job, y, col);
  Pixel* to = job.to + y * job.to_stride;
  for (int half = 0; half < kWholeRows; half += kRows) {
    __m128i rows[4][4];  // [quarter][row]
    for (int q = 0; q < 4; ++q) {
      const Pixel* const quarter[4] = {col[4 * q] + half, col[4 * q + 1] + half,
                                       col[4 * q + 2] + half, col[4 * q + 3] + half};
      turn_4x4(quarter, rows[q]);
    }
    for (int r = 0; r < kRows; ++r, to += job.to_stride) {
      const bool line = starts_line(to);
      for (int q = 0; q < 4; ++q) {
        if (line) {
          _mm_stream_si128(reinterpret_cast<__m128i*>(to + 4 * q), rows[q][r]);
        } else {
          store4(to + 4 * q, rows[q][r]);
        }
      }
    }
  }
}

// Lanes of the four columns from `first` whose layer reaches row y.
inline __m128i reaches(const TurnedRows::Layer& layer, int first, __m128i y) {
  const __m128i top = _mm_load_si128(reinterpret_cast<const __m128i*>(layer.top + first));
  const __m128i bottom = _mm_load_si128(reinterpret_cast<const __m128i*>(layer.bottom + first));
  return _mm_andnot_si128(_mm_cmpgt_epi32(top, y), _mm_cmpgt_epi32(bottom, y));
}

// Rows [y, y + n), n <= 4, of a strip 16 wide, layer by layer: each layer's
// four rows turned and laid over the rows it reaches.
void turn_layered_rows(const TurnedRows& job, int y, int n) {
  alignas(16) static const Pixel kNothing[kRows] = {};
  __m128i rows[4][4];  // [quarter][row]
  Pixel* to = job.to + y * job.to_stride;
  // The rows after these, which are mostly made this way too, are asked for.
  for (int r = kRows; r < 2 * kRows && y + r < job.bottom; ++r)
    _mm_prefetch(reinterpret_cast<const char*>(to + r * job.to_stride), _MM_HINT_T0);
  for (int r = 0; r < n; ++r)
    for (int q = 0; q < 4; ++q) rows[q][r] = load4(to + r * job.to_stride + 4 * q);
  for (int k = 0; k < job.layer_count; ++k) {
    const TurnedRows::Layer& layer = job.layers[k];
    if (!layer_meets(layer, TurnedRows::kMaxWidth, y, n)) continue;
    const Pixel* col[16];
    for (int c = 0; c < 16; ++c) col[c] = layer_run(job, layer, c, y, n, kNothing);
    for (int q = 0; q < 4; ++q) {
      __m128i turned[4];
      turn_4x4(col + 4 * q, turned);
      for (int r = 0; r < n; ++r) {
        const __m128i mask = reaches(layer, 4 * q, _mm_set1_epi32(y + r));
        rows[q][r] =
            _mm_or_si128(_mm_and_si128(mask, turned[r]), _mm_andnot_si128(mask, rows[q][r]));
      }
    }
  }
  for (int r = 0; r < n; ++r, to += job.to_stride)
    for (int q = 0; q < 4; ++q) store4(to + 4 * q, rows[q][r]);
}

// Rows [y, y + n) of one strip, n <= kWholeRows.
inline void turn_block(const TurnedRows& job, int y, int n) {
  if (job.width != TurnedRows::kMaxWidth) return turn_rows_plainly(job, y, y + n);
  if (n < kWholeRows || y < job.whole_top || y + kWholeRows > job.whole_bottom) {
    for (int r = y; r < y + n; r += kRows) turn_layered_rows(job, r, std::min(kRows, y + n - r));
    return;
  }
  const Pixel* col[16];
  for (int c = 0; c < 16; ++c) col[c] = job.from + (job.newest[c] + y);
  turn_whole_rows(job, y, col);
}

void make_turned(const TurnedRows* strips, int count) {
  const int top = strips[0].top, bottom = strips[0].bottom;
  for (int y = top; y < bottom; y += kWholeRows) {
    const int n = std::min(bottom - y, kWholeRows);
    for (int s = 0; s < count; ++s) turn_block(strips[s], y, n);
  }
}

void finish() {
  _mm_sfence();
}

#else

void make_turned(const TurnedRows* strips, int count) {
  for (int s = 0; s < count; ++s) turn_rows_plainly(strips[s], strips[s].top, strips[s].bottom);
}

void finish() {}

#endif

#undef TOLVI_KERNEL

constexpr CopyKernels kSse2{"sse2", make_recorded, copy_pixels, make_turned, finish};

}  // namespace

const CopyKernels& sse2_copy_kernels() {
  return kSse2;
}

}  // namespace tolvi
