// The runs every kernel set copies, at every alignment of the two ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "saver/copy_kernels.h"

namespace tolvi {
namespace {

constexpr Pixel kUntouched = 0xDEADBEEF;

// Copies n pixels with `copy` from `from_at` pixels into a numbered source to
// `to_at` pixels into a line-aligned destination, and checks that exactly those
// n pixels changed, to the source's.
::testing::AssertionResult copies_exactly(void (*copy)(Pixel*, const Pixel*, std::size_t),
                                          void (*finish)(), int to_at, int from_at, std::size_t n) {
  constexpr int kRoom = 32;
  std::vector<Pixel> from(n + kRoom);
  for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<Pixel>(i * 2654435761u);
  std::vector<Pixel> store(n + 2 * kRoom + 64 / sizeof(Pixel), kUntouched);
  auto* first = reinterpret_cast<Pixel*>((reinterpret_cast<std::uintptr_t>(store.data()) + 63) &
                                         ~std::uintptr_t{63});
  copy(first + kRoom + to_at, from.data() + from_at, n);
  finish();
  for (Pixel* p = store.data(); p != store.data() + store.size(); ++p) {
    const std::ptrdiff_t i = p - (first + kRoom + to_at);
    const Pixel want =
        i >= 0 && i < static_cast<std::ptrdiff_t>(n) ? from[from_at + i] : kUntouched;
    if (*p != want)
      return ::testing::AssertionFailure()
             << "pixel " << i << " of " << n << ": " << *p << " != " << want;
  }
  return ::testing::AssertionSuccess();
}

// Plain and streamed runs, from nothing to a few lines long and one of many
// lines, each starting anywhere in a line of the destination and the source.
TEST(CopyKernels, EveryRunCopiesItsPixelsAndNoOthers) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 70; ++n) lengths.push_back(n);
  lengths.push_back(1000);
  for (const CopyKernels* kernels : runnable_copy_kernels()) {
    for (const bool streamed : {false, true}) {
      const auto copy = streamed ? kernels->streamed : kernels->run;
      for (int to_at = 0; to_at < 16; ++to_at) {
        for (const int from_at : {0, 3, 9}) {
          for (const std::size_t n : lengths) {
            ASSERT_TRUE(copies_exactly(copy, kernels->finish, to_at, from_at, n))
                << kernels->name << (streamed ? " streamed" : " plain") << ", to +" << to_at
                << ", from +" << from_at;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tolvi
