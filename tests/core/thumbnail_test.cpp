/*
 * Checks how a picture is scaled into the dialog's 100 x 100 thumbnail box, from the exact fit
 * through the rounding to the drawn pixels. fit_thumbnail() gives fractional sizes,
 * round_half_even() is the rule that turns them into whole pixels, and draw_thumbnail() shrinks
 * the target surface to that size and lays a raised edge over the picture.
 */
#include "settings_dialog/thumbnail.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/rounding.h"

namespace tolvi {
namespace {

// The fit before rounding, and the whole-pixel size the thumbnail should end up with.
struct FitCase {
  int width, height;
  double fit_width, fit_height;
  int box_width, box_height;
};

TEST(Thumbnail, FitsIntoTheBoxAndRoundsTiesToEven) {
  const FitCase cases[] = {
      {400, 300, 100, 75, 100, 75},
      {300, 400, 75, 100, 75, 100},
      {256, 256, 100, 100, 100, 100},
      {640, 427, 100, 66.71875, 100, 67},
      {20, 10, 100, 50, 100, 50},  // smaller than the box: enlarged
      {8, 5, 100, 62.5, 100, 62},  // tie rounds down to even
      {8, 3, 100, 37.5, 100, 38},  // tie rounds up to even
      {29, 25, 100, 86.206896551724128, 100, 86},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // The longer side becomes 100 and the other keeps the proportion: 640 x 427 gives 100 * 427 /
    // 640 = 66.71875, drawn as 67 rows.
    const ThumbnailFit fit = fit_thumbnail(c.width, c.height);
    EXPECT_DOUBLE_EQ(fit.width, c.fit_width);
    EXPECT_DOUBLE_EQ(fit.height, c.fit_height);
    Surface picture(c.width, c.height);
    Surface thumb(100, 100);
    draw_thumbnail(picture, thumb);
    EXPECT_EQ(thumb.width(), c.box_width);
    EXPECT_EQ(thumb.height(), c.box_height);
  }
}

TEST(Thumbnail, RoundEvenTakesTheEvenNeighbourOnTies) {
  EXPECT_EQ(round_half_even(0.5), 0);
  EXPECT_EQ(round_half_even(1.5), 2);
  EXPECT_EQ(round_half_even(2.5), 2);
  EXPECT_EQ(round_half_even(66.71875), 67);
  EXPECT_EQ(round_half_even(-0.5), 0);
}

TEST(Thumbnail, RoundEvenAgreesWithTheLibraryNearTiesAndPastItsFastRange) {
  const double values[] = {2.5,           3.5,          -1.5,         -2.5,
                           1e-300,        -0.49999999,  1073741823.5, 1073741824.5,
                           -1073741824.5, 2000000000.5, 17.0,         -0.0};
  for (const double v : values) {
    // Each value is tried with its nearest doubles on both sides: just below 2.5 and 2.5 itself
    // give 2, just above gives 3. All inputs stay within int32_t, which the cast needs.
    for (const double w : {std::nextafter(v, -1e300), v, std::nextafter(v, 1e300)})
      EXPECT_EQ(round_half_even(w), static_cast<int32_t>(std::nearbyint(w))) << w;
  }
}

TEST(Thumbnail, SizeCaption) {
  EXPECT_EQ(size_caption(640, 480), "Size ： 640 * 480");
}

TEST(Thumbnail, StretchRepeatsWholePixelsAndTheRaisedEdgeLiesOver) {
  // 4 x 2 picture, one colour per pixel, enlarged to 100 x 50.
  Surface picture(4, 2);
  // No two source pixels share a colour, so a sample tells which one it came from.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) picture.set(x, y, rgb(10 * x + 1, 100 * y + 1, 7));
  Surface thumb(100, 100, rgb(224, 224, 224));
  draw_thumbnail(picture, thumb);
  // The samples below reach (99, 49), so a wrong size has to stop the test here.
  ASSERT_EQ(thumb.width(), 100);
  ASSERT_EQ(thumb.height(), 50);
  // Each source pixel covers 25 x 25 here, so 24 and 25 lie on either side of a seam. Samples keep
  // two pixels in from the border, which the edge covers.
  EXPECT_EQ(thumb.at(2, 2), picture.at(0, 0));
  EXPECT_EQ(thumb.at(24, 24), picture.at(0, 0));
  EXPECT_EQ(thumb.at(25, 25), picture.at(1, 1));  // no blend at the seam
  EXPECT_EQ(thumb.at(97, 47), picture.at(3, 1));
  // Raised edge: light and highlight at top-left, dark shadow and shadow at bottom-right.
  EXPECT_EQ(thumb.at(0, 0), kColor3dLight);
  EXPECT_EQ(thumb.at(1, 1), kColor3dHighlight);
  EXPECT_EQ(thumb.at(99, 49), kColor3dDarkShadow);
  EXPECT_EQ(thumb.at(98, 48), kColor3dShadow);
  EXPECT_EQ(thumb.at(50, 49), kColor3dDarkShadow);
}

}  // namespace
}  // namespace tolvi
