// The show's part of a window the compositor may have spread over all its
// outputs.
#include "backends/wayland/spread_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvi::wayland {
namespace {

bool same(const LayoutRect& a, const LayoutRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The window's size decides: one that outgrows its own output and fills the box around the
// outputs, give or take a unit, is cut to that output's part. Other sizes are kept whole, as is a
// window whose own output is unknown.
TEST(OwnPart, OnlyAWindowOverEveryOutputIsCutToItsOwn) {
  const LayoutRect left{0, 0, 1024, 768}, right{1024, 0, 640, 480};
  const LayoutRect below{-200, 768, 800, 600};  // a layout not starting at 0,0
  struct Case {
    const char* what;
    int width, height;
    LayoutRect own;
    std::vector<LayoutRect> outputs;
    LayoutRect part;
  };
  // Parts are measured from the window's corner, not the layout's origin. With an output at x =
  // -200 the layout runs to 1024, so it is 1224 wide and the left output starts 200 units in. At
  // 1663 wide, the right output starting at 1024 keeps 1663 - 1024 = 639.
  const std::vector<Case> cases = {
      {"its own output's size", 1024, 768, left, {left, right}, {0, 0, 1024, 768}},
      {"a unit more, rounding", 1025, 769, left, {left}, {0, 0, 1025, 769}},
      {"larger than its one output", 1100, 800, left, {left}, {0, 0, 1024, 768}},
      {"over both, the left one's", 1664, 768, left, {left, right}, {0, 0, 1024, 768}},
      {"over both, the right one's", 1664, 768, right, {left, right}, {1024, 0, 640, 480}},
      {"a unit short of both", 1663, 767, right, {left, right}, {1024, 0, 639, 480}},
      {"larger than one, short of all", 1300, 768, left, {left, right}, {0, 0, 1300, 768}},
      {"from the layout's corner", 1224, 1368, left, {left, below}, {200, 0, 1024, 768}},
      {"place unknown", 1664, 768, {}, {left, right}, {0, 0, 1664, 768}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LayoutRect part = own_part(c.width, c.height, c.own, c.outputs);
    EXPECT_TRUE(same(part, c.part))
        << part.x << "," << part.y << " " << part.width << "x" << part.height;
  }
}

}  // namespace
}  // namespace tolvi::wayland
