// Colours as three channels of 0 to 255 in double precision, and their blend,
// for the tools that draw the program's pictures.
#pragma once

#include <algorithm>

namespace tolvi::tools {

inline constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r, g, b;
};

// `a` blended towards `b` by t, clamped to 0..1.
inline Rgb mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

}  // namespace tolvi::tools
