#include "saver/angle_memo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace tolvi {
namespace {

constexpr double kDegRad = 3.1456 / 180;

// Bit for bit the library's values, asked twice (worked out, then kept), for
// angles inside the kept range, below it and far past it, and afresh when the
// factor changes.
TEST(AngleMemo, GivesTheLibrarysValuesForEveryAngleAndFactor) {
  AngleMemo memo;
  const int32_t angles[] = {0, 5, 1075, 17275, 58675, 1, 1 << 19, -5, -1080, (1 << 20) + 3};
  for (const double factor : {kDegRad, std::numbers::pi / 180}) {
    for (int pass = 0; pass < 2; ++pass) {
      for (const int32_t a : angles) {
        SCOPED_TRACE(testing::Message() << "angle " << a << " factor " << factor);
        EXPECT_EQ(memo.sin(a, factor), std::sin(a * factor));
        EXPECT_EQ(memo.cos(a, factor), std::cos(a * factor));
      }
    }
  }
}

}  // namespace
}  // namespace tolvi
