/*
 * Checks the two halves of the preview: where it lies in its host window and what it shows. The
 * geometry goes from a host rectangle in pixels to 16-bit layout units kept in Settings, and from
 * there back to a pixel rectangle, so set_preview_geometry has to run before preview_placement.
 * The picture is a sample stretched to the size asked for, or plain grey when the sample is empty.
 */
#include <gtest/gtest.h>

#include "preview/preview_geometry.h"
#include "preview/preview_picture.h"

namespace tolvi {
namespace {

struct GeometryCase {
  HostRect host;
  double units_per_pixel;
  int16_t width_units, height_units;
  int width_pixels, height_pixels;
};

TEST(PreviewGeometry, HostSizeInLayoutUnitsAndBackToPixels) {
  // 152 pixels at 15 units each give 2280 units. 2185 would give 32775, which is held to 32767 and
  // comes back as 2184. With 12.5 units per pixel, 62 units are 4.96 pixels and round back to 5.
  const GeometryCase cases[] = {
      {{0, 0, 152, 112}, 15, 2280, 1680, 152, 112},
      {{300, 200, 452, 312}, 15, 2280, 1680, 152, 112},  // only the size counts
      {{0, 0, 0, 0}, 15, 0, 0, 0, 0},                    // failed host request
      {{0, 0, 2184, 2184}, 15, 32760, 32760, 2184, 2184},
      {{0, 0, 2185, 4000}, 15, 32767, 32767, 2184, 2184},  // held to 16 bits
      {{0, 0, 5, 3}, 12.5, 62, 38, 5, 3},                  // 62.5 and 37.5: ties to even
      {{0, 0, 7, 9}, 12, 84, 108, 7, 9},
  };
  for (const auto& c : cases) {
    Settings settings;
    // Set to something other than 0 to show that the position is overwritten, not merely left at
    // its default.
    settings.Prev_Left = 9;
    settings.Prev_Top = 9;
    set_preview_geometry(settings, c.host, c.units_per_pixel, c.units_per_pixel);
    SCOPED_TRACE(testing::Message() << c.host.right << " x " << c.host.bottom);
    EXPECT_EQ(settings.Prev_Left, 0);
    EXPECT_EQ(settings.Prev_Top, 0);
    EXPECT_EQ(settings.Prev_Width, c.width_units);
    EXPECT_EQ(settings.Prev_Height, c.height_units);
    const PixelRect place = preview_placement(settings, c.units_per_pixel, c.units_per_pixel);
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(place.top, 0);
    EXPECT_EQ(place.width(), c.width_pixels);
    EXPECT_EQ(place.height(), c.height_pixels);
  }
}

TEST(PreviewGeometry, InvertedHostGivesNoPictureSize) {
  Settings settings;
  set_preview_geometry(settings, {100, 100, 40, 90}, 15, 15);
  // The differences keep their sign in units: (40 - 100) * 15 is -900 and (90 - 100) * 15 is -150.
  // Only the placement turns them into an empty size.
  EXPECT_EQ(settings.Prev_Width, -900);
  EXPECT_EQ(settings.Prev_Height, -150);
  const PixelRect place = preview_placement(settings, 15, 15);
  EXPECT_EQ(place.width(), 0);
  EXPECT_EQ(place.height(), 0);
}

TEST(PreviewPicture, StretchesTheSampleOverTheWholeArea) {
  Surface sample(2, 2);
  sample.set(0, 0, 1);
  sample.set(1, 0, 2);
  sample.set(0, 1, 3);
  sample.set(1, 1, 4);
  const Surface picture = preview_picture(sample, 4, 3);
  ASSERT_EQ(picture.width(), 4);
  ASSERT_EQ(picture.height(), 3);
  // These values match sampling at pixel centres: the middle of row 1 lies at 1.5 * 2 / 3 = 1,
  // which is already the second sample row, so that row appears twice.
  const Pixel expected[3][4] = {{1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(picture.at(x, y), expected[y][x]) << x << "," << y;
}

TEST(PreviewPicture, LightGreyWithoutASample) {
  const Surface picture = preview_picture(Surface(), 3, 2);
  for (const Pixel p : picture.pixels()) EXPECT_EQ(p, rgb(192, 192, 192));
}

}  // namespace
}  // namespace tolvi
