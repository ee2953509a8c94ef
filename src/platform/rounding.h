// The one conversion from real to integer in drawing, staging and the thumbnail.
#pragma once

#include <cmath>
#include <cstdint>

namespace tolvi {

// Nearest integer, a value exactly halfway going to the even neighbour (0.5 -> 0, 1.5 -> 2).
inline int32_t round_half_even(double v) {
  // The default floating-point environment rounds to nearest, ties to even.
  return static_cast<int32_t>(std::nearbyint(v));
}

}  // namespace tolvi
