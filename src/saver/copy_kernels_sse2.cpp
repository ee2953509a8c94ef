// The copy kernels in 16-byte moves, which every processor the program is built
// for has (plain element copies where the compiler offers no SSE2).
#include "saver/copy_kernels.h"

#include <algorithm>
#include <array>
#include <cstdint>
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

// n pixels as copy_pixels, every whole 64-byte line of `to` among them streamed.
void stream_run(Pixel* to, const Pixel* from, std::size_t n) {
  constexpr std::size_t kLine = 64 / sizeof(Pixel);
  const std::size_t head =
      (kLine - (reinterpret_cast<std::uintptr_t>(to) & 63) / sizeof(Pixel)) % kLine;
  if (n < head + kLine) return copy_pixels(to, from, n);
  if (head > 0) copy_pixels(to, from, head);
  std::size_t i = head;
  for (; i + kLine <= n; i += kLine) {
    const __m128i a = load4(from + i), b = load4(from + i + 4);
    const __m128i c = load4(from + i + 8), d = load4(from + i + 12);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 4), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 8), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 12), d);
  }
  if (i < n) copy_pixels(to + i, from + i, n - i);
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

void stream_run(Pixel* to, const Pixel* from, std::size_t n) {
  copy_pixels(to, from, n);
}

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
// Rows a strip is made in at a time.
constexpr int kStepRows = 8;

// Row r of a quarter's turned rows to its place: past the caches when the rows
// start whole lines.
template <bool kStream>
inline void put_quarter(Pixel* to, __m128i v) {
  if constexpr (kStream) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(to), v);
  } else {
    store4(to, v);
  }
}

// Eight rows of a strip whose columns all come from their newest layer, a
// quarter (four columns) at a time: two 4 x 4 turns each, their rows stored
// at once, so few registers are held and every move goes straight out; the
// next strip's source for these rows asked for, and every 16 rows this
// strip's own a little further down.
template <bool kStream>
void turn_whole_rows(const TurnedRows& job, int y, const Pixel* const* col) {
  ask_ahead(job, y);
  ask_near(job, y, col);
  const std::ptrdiff_t stride = job.to_stride;
  Pixel* const to = job.to + y * stride;
  for (int half = 0; half < kStepRows; half += kRows) {
    Pixel* const rows_to = to + half * stride;
    for (int q = 0; q < 4; ++q) {
      const Pixel* const* quarter = col + 4 * q;
      const __m128i a = load4(quarter[0] + half), b = load4(quarter[1] + half);
      const __m128i c = load4(quarter[2] + half), d = load4(quarter[3] + half);
      const __m128i ab_lo = _mm_unpacklo_epi32(a, b), cd_lo = _mm_unpacklo_epi32(c, d);
      const __m128i ab_hi = _mm_unpackhi_epi32(a, b), cd_hi = _mm_unpackhi_epi32(c, d);
      Pixel* const at = rows_to + 4 * q;
      put_quarter<kStream>(at, _mm_unpacklo_epi64(ab_lo, cd_lo));
      put_quarter<kStream>(at + stride, _mm_unpackhi_epi64(ab_lo, cd_lo));
      put_quarter<kStream>(at + 2 * stride, _mm_unpacklo_epi64(ab_hi, cd_hi));
      put_quarter<kStream>(at + 3 * stride, _mm_unpackhi_epi64(ab_hi, cd_hi));
    }
  }
}

// Lanes of four columns whose layer, rows [top, bottom), reaches row y.
inline __m128i reaches(__m128i top, __m128i bottom, __m128i y) {
  return _mm_andnot_si128(_mm_cmpgt_epi32(top, y), _mm_cmpgt_epi32(bottom, y));
}

// How much of rows [y, y + n) of quarter q's columns `layer` reaches: none of
// them in any column, all of them in every column, or some.
inline Meets quarter_meets(const TurnedRows::Layer& layer, int q, int y, int n) {
  const __m128i top = _mm_load_si128(reinterpret_cast<const __m128i*>(layer.top + 4 * q));
  const __m128i bottom = _mm_load_si128(reinterpret_cast<const __m128i*>(layer.bottom + 4 * q));
  const __m128i first = _mm_set1_epi32(y), end = _mm_set1_epi32(y + n);
  const __m128i some =
      _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(end, top), _mm_cmpgt_epi32(bottom, first)),
                    _mm_cmpgt_epi32(bottom, top));
  if (_mm_movemask_epi8(some) == 0) return Meets::kNone;
  const __m128i short_of = _mm_or_si128(_mm_cmpgt_epi32(top, first), _mm_cmpgt_epi32(end, bottom));
  return _mm_movemask_epi8(short_of) == 0 ? Meets::kAll : Meets::kSome;
}

// Rows [y, y + n) of quarter q of a strip, where each of its columns' newest
// layer reaches them all: turned from those layers alone.
inline void turn_newest_quarter(const TurnedRows& job, int y, int n, int q) {
  const Pixel* const quarter[4] = {
      job.from + (job.newest[4 * q] + y), job.from + (job.newest[4 * q + 1] + y),
      job.from + (job.newest[4 * q + 2] + y), job.from + (job.newest[4 * q + 3] + y)};
  Pixel* const to = job.to + y * job.to_stride + 4 * q;
  for (int half = 0; half < n; half += kRows) {
    const Pixel* const runs[4] = {quarter[0] + half, quarter[1] + half, quarter[2] + half,
                                  quarter[3] + half};
    __m128i turned[4];
    turn_4x4(runs, turned);
    for (int r = 0; r < kRows && half + r < n; ++r)
      store4(to + (half + r) * job.to_stride, turned[r]);
  }
}

// Rows [y, y + n), n <= kStepRows, of a strip 16 wide, a quarter at a time: a
// quarter whose columns' newest layers reach all the rows is turned from them
// alone, one no layer reaches is left as it is; in any other each layer
// meeting it is turned and laid over the rows it reaches, from the newest one
// reaching all of them (or else from the quarter's pixels read). Each layer's
// runs are found once for all eight rows.
void turn_layered_rows(const TurnedRows& job, int y, int n) {
  alignas(16) static const Pixel kNothing[kStepRows] = {};
  const std::ptrdiff_t stride = job.to_stride;
  Pixel* const to = job.to + y * stride;
  // The rows after these, which are mostly made this way too, are asked for.
  for (int r = kStepRows; r < 2 * kStepRows && y + r < job.bottom; ++r)
    _mm_prefetch(reinterpret_cast<const char*>(to + r * stride), _MM_HINT_T0);
  const Pixel* runs[TurnedRows::kMaxLayers][16];
  int meeting[TurnedRows::kMaxLayers];
  int count = 0;
  for (int k = 0; k < job.layer_count; ++k) {
    const TurnedRows::Layer& layer = job.layers[k];
    if (!layer_meets(layer, TurnedRows::kMaxWidth, y, n)) continue;
    for (int c = 0; c < 16; ++c) runs[count][c] = layer_run(job, layer, c, y, n, kNothing);
    meeting[count++] = k;
  }
  for (int q = 0; q < 4; ++q) {
    if (y >= job.quarter_top[q] && y + kStepRows <= job.quarter_bottom[q]) {
      turn_newest_quarter(job, y, n, q);
      continue;
    }
    // The layers meeting the quarter's rows; the first of them, where it
    // reaches all the rows, hides those before it.
    int laid[TurnedRows::kMaxLayers];
    bool covered = false;
    const int laid_count = layers_to_lay(
        count, [&](int i) { return quarter_meets(job.layers[meeting[i]], q, y, n); }, laid,
        covered);
    if (laid_count == 0) continue;  // the quarter keeps its pixels in these rows
    __m128i rows[kStepRows];
    if (!covered)
      for (int r = 0; r < n; ++r) rows[r] = load4(to + r * stride + 4 * q);
    for (int j = 0; j < laid_count; ++j) {
      const TurnedRows::Layer& layer = job.layers[meeting[laid[j]]];
      const __m128i top = _mm_load_si128(reinterpret_cast<const __m128i*>(layer.top + 4 * q));
      const __m128i bottom = _mm_load_si128(reinterpret_cast<const __m128i*>(layer.bottom + 4 * q));
      const Pixel* const* col = runs[laid[j]] + 4 * q;
      for (int half = 0; half < n; half += kRows) {
        const Pixel* const quarter[4] = {col[0] + half, col[1] + half, col[2] + half,
                                         col[3] + half};
        __m128i turned[4];
        turn_4x4(quarter, turned);
        for (int r = 0; r < kRows && half + r < n; ++r) {
          if (j == 0 && covered) {
            rows[half + r] = turned[r];
            continue;
          }
          const __m128i mask = reaches(top, bottom, _mm_set1_epi32(y + half + r));
          rows[half + r] =
              _mm_or_si128(_mm_and_si128(mask, turned[r]), _mm_andnot_si128(mask, rows[half + r]));
        }
      }
    }
    for (int r = 0; r < n; ++r) store4(to + r * stride + 4 * q, rows[r]);
  }
}

// Rows [y, y + n) of one strip, n <= kStepRows.
inline void turn_block(const TurnedRows& job, int y, int n) {
  if (job.width != TurnedRows::kMaxWidth) return turn_rows_plainly(job, y, y + n);
  if (n < kStepRows || y < job.whole_top || y + kStepRows > job.whole_bottom)
    return turn_layered_rows(job, y, n);
  const Pixel* col[16];
  for (int c = 0; c < 16; ++c) col[c] = job.from + (job.newest[c] + y);
  // Every row starts a line where the strip's first does and rows are whole lines apart.
  const bool lines = starts_line(job.to + y * job.to_stride) && (job.to_stride & 15) == 0;
  if (lines) return turn_whole_rows<true>(job, y, col);
  turn_whole_rows<false>(job, y, col);
}

void make_turned(const TurnedRows* strips, int count) {
  const int top = strips[0].top, bottom = strips[0].bottom;
  for (int y = top; y < bottom; y += kStepRows) {
    const int n = std::min(bottom - y, kStepRows);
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

constexpr CopyKernels kSse2{"sse2", make_recorded, copy_pixels, stream_run, make_turned, finish};

}  // namespace

const CopyKernels& sse2_copy_kernels() {
  return kSse2;
}

}  // namespace tolvi
