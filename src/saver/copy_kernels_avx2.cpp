// The copy kernels in 32-byte moves, for processors that have them. Only the
// functions marked for AVX2 use it, so the rest of the program runs anywhere.
#include "saver/copy_kernels.h"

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
TOLVI_KERNEL inline __m128i load4(const Pixel* from) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}
TOLVI_KERNEL inline void store4(Pixel* to, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
}

// n pixels: 32-byte moves, the last one overlapping the one before it.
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
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i a = load8(from + i), b = load8(from + i + 8);
    const __m256i c = load8(from + i + 16), d = load8(from + i + 24);
    store8(to + i, a);
    store8(to + i + 8, b);
    store8(to + i + 16, c);
    store8(to + i + 24, d);
  }
  for (; i + 8 <= n; i += 8) store8(to + i, load8(from + i));
  if (i < n) store8(to + n - 8, load8(from + n - 8));
}

// w x h pixels; the moves for a row are chosen once, by w.
TOLVI_KERNEL void copy_block_rows(Pixel* to, std::ptrdiff_t to_stride, const Pixel* from,
                                  std::ptrdiff_t from_stride, int w, int h) {
  if (w >= 8 && w <= 16) {
    for (int y = 0; y < h; ++y, to += to_stride, from += from_stride) {
      const __m256i a = load8(from), b = load8(from + w - 8);
      store8(to, a);
      store8(to + w - 8, b);
    }
    return;
  }
  if (w > 16 && w <= 32) {
    for (int y = 0; y < h; ++y, to += to_stride, from += from_stride) {
      const __m256i a = load8(from), b = load8(from + 8);
      const __m256i c = load8(from + w - 16), d = load8(from + w - 8);
      store8(to, a);
      store8(to + 8, b);
      store8(to + w - 16, c);
      store8(to + w - 8, d);
    }
    return;
  }
  const auto n = static_cast<std::size_t>(w);
  for (int y = 0; y < h; ++y, to += to_stride, from += from_stride) copy_run(to, from, n);
}

#include "saver/recorded_copies.inc"

#undef TOLVI_KERNEL

constexpr CopyKernels kAvx2{"avx2", make_recorded, copy_run};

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
