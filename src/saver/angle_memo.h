// sin and cos of (angle x degree-to-radian factor) for whole angles in degrees,
// each worked out once. The band effects take a sine per band, a thousand and
// more a frame, and the block effects a cosine per block, thousands a frame, of
// a few hundred distinct angles; the angles of successive frames differ only by
// the phase's steps, so most of them come round again. The values are the
// library's own, so every displacement comes out exactly as if computed afresh.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace tolvi {

class AngleMemo {
 public:
  double sin(int32_t degrees, double deg_rad) {
    const double* known = sines_.find(degrees, deg_rad);
    return known != nullptr ? *known : sines_.work_out(degrees, deg_rad, sine);
  }
  double cos(int32_t degrees, double deg_rad) {
    const double* known = cosines_.find(degrees, deg_rad);
    return known != nullptr ? *known : cosines_.work_out(degrees, deg_rad, cosine);
  }

 private:
  // Angles beyond this (only from parameters outside their ranges) are not kept.
  static constexpr int32_t kMaxDegrees = 1 << 20;
  static constexpr double kUnknown = NAN;

  static double sine(double radians) { return std::sin(radians); }
  static double cosine(double radians) { return std::cos(radians); }

  struct Table {
    double deg_rad = 0.0;
    std::vector<double> values;

    // The value kept for this angle and factor, or null.
    const double* find(int32_t degrees, double factor) const {
      const auto i = static_cast<std::size_t>(degrees);
      if (factor != deg_rad || i >= values.size() || std::isnan(values[i])) return nullptr;
      return &values[i];
    }
    // Worked out and kept where it can be.
    double work_out(int32_t degrees, double factor, double (*f)(double)) {
      const double value = f(degrees * factor);
      if (degrees < 0 || degrees >= kMaxDegrees) return value;
      if (factor != deg_rad) {
        values.clear();
        deg_rad = factor;
      }
      const auto i = static_cast<std::size_t>(degrees);
      if (i >= values.size()) values.resize(i + 1, kUnknown);
      values[i] = value;
      return value;
    }
  };

  Table sines_, cosines_;
};

}  // namespace tolvi
