/*
 * Keeps a picture's pixels transposed, so that a tall narrow rectangle can be copied as a few
 * contiguous runs. follow() rebuilds the columns when the picture's stamp has changed, copy_from()
 * edits them in memory, and write_back() transposes the result over the picture. built_ and stamp_
 * record which state of the picture the columns belong to, so follow() has to succeed before the
 * other two are used.
 */
#include "saver/column_mirror.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvi {

namespace {

// Pictures up to this many pixels (a little over 4K) are mirrored.
constexpr int64_t kMaxMirroredPixels = 3840 * 2400;
// The transpose works in square tiles that stay in cache.
constexpr int kTile = 64;

#if defined(__SSE2__)
// Writes the 4 x 4 pixels at `from` (four columns, `from_stride` apart) to `to` as
// four rows, `to_stride` apart.
void transpose4(Pixel* to, std::ptrdiff_t to_stride, const Pixel* from,
                std::ptrdiff_t from_stride) {
  auto load = [&](int i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * from_stride));
  };
  const __m128i a = load(0), b = load(1), c = load(2), d = load(3);
  const __m128i ab_lo = _mm_unpacklo_epi32(a, b), cd_lo = _mm_unpacklo_epi32(c, d);
  const __m128i ab_hi = _mm_unpackhi_epi32(a, b), cd_hi = _mm_unpackhi_epi32(c, d);
  auto store = [&](int i, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * to_stride), v);
  };
  // ab_lo holds a0 b0 a1 b1 and cd_lo holds c0 d0 c1 d1, so their low halves joined give row 0: a0
  // b0 c0 d0.
  store(0, _mm_unpacklo_epi64(ab_lo, cd_lo));
  store(1, _mm_unpackhi_epi64(ab_lo, cd_lo));
  store(2, _mm_unpacklo_epi64(ab_hi, cd_hi));
  store(3, _mm_unpackhi_epi64(ab_hi, cd_hi));
}
#endif

}  // namespace

bool ColumnMirror::follow(const Surface& picture) {
  if (built_ && picture.stamp() == stamp_) return true;
  // Cleared first, so that after the refusal below write_back() does nothing and the next follow()
  // cannot return early.
  built_ = false;
  if (static_cast<int64_t>(picture.width()) * picture.height() > kMaxMirroredPixels) {
    columns_ = {};
    return false;
  }
  width_ = picture.width();
  height_ = picture.height();
  columns_.resize(static_cast<std::size_t>(width_) * height_);
  for (int y0 = 0; y0 < height_; y0 += kTile) {
    for (int x0 = 0; x0 < width_; x0 += kTile) {
      const int y1 = std::min(y0 + kTile, height_);
      const int x1 = std::min(x0 + kTile, width_);
      for (int y = y0; y < y1; ++y) {
        const Pixel* from = picture.row(y);
        for (int x = x0; x < x1; ++x) columns_[static_cast<std::size_t>(x) * height_ + y] = from[x];
      }
    }
  }
  stamp_ = picture.stamp();
  built_ = true;
  return true;
}

void ColumnMirror::copy_from(const ColumnMirror& src, int dx, int dy, int w, int h, int sx,
                             int sy) {
  const auto bytes = static_cast<std::size_t>(h) * sizeof(Pixel);
  for (int x = 0; x < w; ++x) {
    // Each mirror steps by its own height: with height_ 100, row 5 of column 3 is at 305. stamp_
    // is left alone, so follow() keeps these edits until the picture changes.
    Pixel* to = columns_.data() + static_cast<std::size_t>(dx + x) * height_ + dy;
    const Pixel* from = src.columns_.data() + static_cast<std::size_t>(sx + x) * src.height_ + sy;
    std::memcpy(to, from, bytes);
  }
}

void ColumnMirror::write_back(Surface& picture) {
  if (!built_ || picture.width() != width_ || picture.height() != height_) return;
  const std::ptrdiff_t stride = width_;
  Pixel* const out = picture.pixels().data();
  const Pixel* const in = columns_.data();
  for (int y0 = 0; y0 < height_; y0 += kTile) {
    const int y1 = std::min(y0 + kTile, height_);
    int x = 0;
#if defined(__SSE2__)
    // End of the rows that fill whole 4 x 4 blocks: for rows 64 to 69 it is 68, and rows 68 and 69
    // go pixel by pixel.
    const int y_fours = y0 + (y1 - y0) / 4 * 4;
    for (; x + 4 <= width_; x += 4) {
      const Pixel* from = in + static_cast<std::size_t>(x) * height_;
      for (int y = y0; y < y_fours; y += 4)
        transpose4(out + y * stride + x, stride, from + y, height_);
      for (int y = y_fours; y < y1; ++y)
        for (int i = 0; i < 4; ++i) out[y * stride + x + i] = from[i * height_ + y];
    }
#endif
    for (; x < width_; ++x)
      for (int y = y0; y < y1; ++y)
        out[y * stride + x] = in[static_cast<std::size_t>(x) * height_ + y];
  }
  // Read after the writes, so that the next follow() finds a match and skips the rebuild.
  stamp_ = picture.stamp();
}

}  // namespace tolvi
