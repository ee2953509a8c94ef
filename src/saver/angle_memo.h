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
    return value(sines_, degrees, deg_rad, [](double r) { return std::sin(r); });
  }
  double cos(int32_t degrees, double deg_rad) {
    return value(cosines_, degrees, deg_rad, [](double r) { return std::cos(r); });
  }

 private:
  // Angles beyond this (only from parameters outside their ranges) are not kept.
  static constexpr int32_t kMaxDegrees = 1 << 20;
  static constexpr double kUnknown = NAN;

  struct Table {
    double deg_rad = 0.0;
    std::vector<double> values;
  };

  template <typename F>
  static double value(Table& table, int32_t degrees, double deg_rad, F f) {
    if (degrees < 0 || degrees >= kMaxDegrees) return f(degrees * deg_rad);
    if (deg_rad != table.deg_rad) {
      table.values.clear();
      table.deg_rad = deg_rad;
    }
    const auto i = static_cast<std::size_t>(degrees);
    if (i >= table.values.size()) table.values.resize(i + 1, kUnknown);
    double& v = table.values[i];
    if (std::isnan(v)) v = f(degrees * deg_rad);
    return v;
  }

  Table sines_, cosines_;
};

}  // namespace tolvi
