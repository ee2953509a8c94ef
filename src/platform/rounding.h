// The one conversion from real to integer in drawing, staging and the thumbnail.
#pragma once

#include <cmath>
#include <cstdint>

namespace tolvi {

// Nearest integer, a value exactly halfway going to the even neighbour (0.5 -> 0, 1.5 -> 2).
inline int32_t round_half_even(double v) {
  // Adding 1.5 x 2^52 leaves no bits below the units, so the sum is rounded to
  // an integer the way the floating-point environment rounds (to nearest, ties
  // to even, by default) and the difference is that integer, exactly; the
  // frames round thousands of values each, and this is far cheaper than the
  // library call. Other values go to the library.
  constexpr double kShift = 6755399441055744.0;
  constexpr double kLimit = 1073741824.0;  // 2^30
  if (v > -kLimit && v < kLimit) return static_cast<int32_t>((v + kShift) - kShift);
  return static_cast<int32_t>(std::nearbyint(v));
}

}  // namespace tolvi
