// cos(angle x degree-to-radian factor) for whole angles in degrees, each worked
// out once. The block effects take a cosine per block, thousands a frame, of
// a few hundred distinct angles; the values are the library's own, so every
// displacement comes out exactly as if computed afresh.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace tolvi {

class CosineMemo {
 public:
  double cos(int32_t degrees, double deg_rad) {
    if (degrees < 0 || degrees >= kMaxDegrees) return std::cos(degrees * deg_rad);
    if (deg_rad != deg_rad_) {
      values_.clear();
      deg_rad_ = deg_rad;
    }
    const auto i = static_cast<std::size_t>(degrees);
    if (i >= values_.size()) values_.resize(i + 1, kUnknown);
    if (std::isnan(values_[i])) values_[i] = std::cos(degrees * deg_rad);
    return values_[i];
  }

 private:
  // Angles beyond this (only from parameters outside their ranges) are not kept.
  static constexpr int32_t kMaxDegrees = 1 << 20;
  static constexpr double kUnknown = NAN;
  double deg_rad_ = 0.0;
  std::vector<double> values_;
};

}  // namespace tolvi
