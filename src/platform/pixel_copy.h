// The inner copy of every block copy: n pixels from one row to another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvi {

#if defined(__SSE2__)
namespace pixel_copy_detail {
inline __m128i load4(const uint32_t* from) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}
inline void store4(uint32_t* to, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
}
}  // namespace pixel_copy_detail
#endif

// Copies n pixels between rows of different surfaces. Library memcpy slows down
// several times when source and destination are not aligned alike, which a
// displaced band almost never is; and a block's short rows want no loop at all.
// So: 16-byte moves, the last one overlapping the one before it, with branches
// that depend on n alone (the same for every row of a copy).
inline void copy_pixels(uint32_t* to, const uint32_t* from, std::size_t n) {
#if defined(__SSE2__)
  using pixel_copy_detail::load4;
  using pixel_copy_detail::store4;
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    return;
  }
  if (n <= 8) {
    const __m128i head = load4(from), tail = load4(from + n - 4);
    store4(to, head);
    store4(to + n - 4, tail);
    return;
  }
  if (n <= 16) {
    const __m128i a = load4(from), b = load4(from + 4);
    const __m128i c = load4(from + n - 8), d = load4(from + n - 4);
    store4(to, a);
    store4(to + 4, b);
    store4(to + n - 8, c);
    store4(to + n - 4, d);
    return;
  }
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = load4(from + i), b = load4(from + i + 4);
    const __m128i c = load4(from + i + 8), d = load4(from + i + 12);
    store4(to + i, a);
    store4(to + i + 4, b);
    store4(to + i + 8, c);
    store4(to + i + 12, d);
  }
  for (; i + 4 <= n; i += 4) store4(to + i, load4(from + i));
  if (i < n) store4(to + n - 4, load4(from + n - 4));
#else
  std::memcpy(to, from, n * sizeof(uint32_t));
#endif
}

}  // namespace tolvi
