#include "backends/gtk/dialog_scroll_bar.h"

#include <gtest/gtest.h>

namespace tolvi::gtk {
namespace {

using Part = ScrollBarModel::Part;

// The interval bar: 89 x 17, 10 to 60, steps 1 and 10. Arrows are 17 wide, the
// thumb too, so it travels 38 pixels over the 50 values.
ScrollBarModel interval_bar() {
  return {89, 17, 10, 60, 1, 10};
}

TEST(DialogScrollBar, PressesStepPageOrTakeTheThumb) {
  struct Case {
    int start, x;
    Part part;
    int after;
  };
  const Case cases[] = {
      {10, 3, Part::kLeftArrow, 10},   {10, 85, Part::kRightArrow, 11},
      {10, 60, Part::kTrackRight, 20}, {55, 70, Part::kTrackRight, 60},
      {60, 20, Part::kTrackLeft, 50},  {35, 40, Part::kThumb, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    ScrollBarModel bar = interval_bar();
    bar.set_value(c.start);
    EXPECT_EQ(bar.part_at(c.x), c.part);
    bar.press(c.x);
    EXPECT_EQ(bar.value(), c.after);
  }
}

TEST(DialogScrollBar, TheThumbFollowsTheDragAndStaysInRange) {
  ScrollBarModel bar = interval_bar();
  EXPECT_EQ(bar.thumb().left, 17);
  bar.press(20);                   // 3 pixels into the thumb
  EXPECT_TRUE(bar.drag(20 + 19));  // half the travel
  EXPECT_EQ(bar.value(), 35);
  EXPECT_EQ(bar.thumb().left, 17 + 19);
  bar.drag(500);
  EXPECT_EQ(bar.value(), 60);
  bar.drag(-500);
  EXPECT_EQ(bar.value(), 10);
  bar.release();
  EXPECT_FALSE(bar.drag(60));
}

TEST(DialogScrollBar, AHeldTrackPagesUntilTheThumbReachesThePointer) {
  ScrollBarModel bar = interval_bar();
  bar.press(50);  // right of the thumb
  while (bar.repeat()) {
  }
  EXPECT_EQ(bar.value(), 40);  // the thumb now lies under x = 50
  EXPECT_EQ(bar.part_at(50), Part::kThumb);
  bar.release();
  bar.press(86);  // a held arrow steps to the end
  while (bar.repeat()) {
  }
  EXPECT_EQ(bar.value(), 60);
}

}  // namespace
}  // namespace tolvi::gtk
