// The copy kernels in 16-byte moves, which every processor the program is built
// for has (plain element copies where the compiler offers no SSE2).
#include "saver/copy_kernels.h"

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

// w x h pixels; the moves for a row are chosen once, by w.
void copy_block_rows(Pixel* to, std::ptrdiff_t to_stride, const Pixel* from,
                     std::ptrdiff_t from_stride, int w, int h) {
  if (w >= 4 && w <= 8) {
    for (int y = 0; y < h; ++y, to += to_stride, from += from_stride) {
      const __m128i a = load4(from), b = load4(from + w - 4);
      store4(to, a);
      store4(to + w - 4, b);
    }
    return;
  }
  if (w > 8 && w <= 16) {
    for (int y = 0; y < h; ++y, to += to_stride, from += from_stride) {
      const __m128i a = load4(from), b = load4(from + 4);
      const __m128i c = load4(from + w - 8), d = load4(from + w - 4);
      store4(to, a);
      store4(to + 4, b);
      store4(to + w - 8, c);
      store4(to + w - 4, d);
    }
    return;
  }
  const auto n = static_cast<std::size_t>(w);
  for (int y = 0; y < h; ++y, to += to_stride, from += from_stride) copy_pixels(to, from, n);
}

#else

void copy_block_rows(Pixel* to, std::ptrdiff_t to_stride, const Pixel* from,
                     std::ptrdiff_t from_stride, int w, int h) {
  const auto n = static_cast<std::size_t>(w);
  for (int y = 0; y < h; ++y, to += to_stride, from += from_stride) copy_pixels(to, from, n);
}

#endif

#include "saver/recorded_copies.inc"

#undef TOLVI_KERNEL

constexpr CopyKernels kSse2{"sse2", make_recorded, copy_pixels};

}  // namespace

const CopyKernels& sse2_copy_kernels() {
  return kSse2;
}

}  // namespace tolvi
