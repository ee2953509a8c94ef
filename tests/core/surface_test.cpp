/*
 * Exercises the pixel surface: colour conversion, storage, the change stamp, and the copy, stretch
 * and edge routines that draw on it. Source images come from numbered(), where a pixel's value
 * tells its position, so a copy that is off by one shows up as a wrong value and not just as a
 * wrong shape. The default storage is state shared by the whole process, so the test that changes
 * it puts the heap back before it ends.
 */
#include "platform/surface.h"

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// Lies below 1000, the lowest value numbered() writes, so background left in place can't pass for
// a copied pixel.
constexpr Pixel kBack = 0x000000AA;

// Fills a surface with distinct values: 1000 + 100 * y + x.
Surface numbered(int w, int h) {
  // Values stay distinct only up to 100 columns: at x = 100 a row would run into the next one's
  // numbers. The widest source here has 70.
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.set(x, y, static_cast<Pixel>(1000 + 100 * y + x));
  return s;
}

TEST(Surface, ColorrefConversionSwapsRedAndBlue) {
  EXPECT_EQ(pixel_from_colorref(0x000000FF), 0x00FF0000u);
  EXPECT_EQ(pixel_from_colorref(0x00FF0000), 0x000000FFu);
  EXPECT_EQ(colorref_from_pixel(pixel_from_colorref(0x00123456)), 0x00123456);
}

TEST(Surface, ResizeKeepsOverlapAndFillsWithBackground) {
  Surface s = numbered(3, 2);
  s.set_background(kBack);
  s.set(1, 1, 7);
  s.resize(4, 3);
  EXPECT_EQ(s.at(1, 1), 7u);
  EXPECT_EQ(s.at(3, 0), kBack);
  EXPECT_EQ(s.at(0, 2), kBack);
  // A negative width is taken as an empty surface.
  s.resize(-5, 2);
  EXPECT_EQ(s.width(), 0);
}

// Storage that counts what it holds, from a heap of its own.
class CountingStorage final : public PixelStorage {
 public:
  void* allocate(std::size_t bytes) override {
    // Counts only balance if release() is told the same size as allocate() was; a mismatch leaves
    // bytes_held off zero at the end.
    bytes_held += bytes;
    return ::operator new(bytes);
  }
  void release(void* pixels, std::size_t bytes) noexcept override {
    bytes_held -= bytes;
    ::operator delete(pixels);
  }
  std::size_t bytes_held = 0;
};

TEST(Surface, KeepsItsOwnStorageThroughResizesAndAssignmentsButNotIntoCopies) {
  // Declared outside the inner block so that it outlives the surface, whose destructor still hands
  // its pixels back to it.
  CountingStorage own;
  {
    Surface s = numbered(3, 2);
    s.set_storage(own);
    EXPECT_EQ(&s.storage(), &own);
    EXPECT_EQ(own.bytes_held, 6 * sizeof(Pixel));
    EXPECT_EQ(s.at(2, 1), 1102u);  // the image moved with it
    s.resize(4, 4);
    EXPECT_EQ(own.bytes_held, 16 * sizeof(Pixel));
    EXPECT_EQ(s.at(2, 1), 1102u);

    // A copy takes the default storage, so its pixels don't enter own's count.
    const Surface copy = s;
    EXPECT_EQ(&copy.storage(), &default_pixel_storage());
    s = numbered(5, 5);  // moved in from the heap: the pixels come over to `own`
    EXPECT_EQ(&s.storage(), &own);
    s = copy;
    EXPECT_EQ(&s.storage(), &own);
    EXPECT_EQ(s.at(2, 1), 1102u);
  }
  // The surface is gone by now, so anything still held is a buffer that a resize or an assignment
  // failed to release.
  EXPECT_EQ(own.bytes_held, 0u);
}

TEST(Surface, NewSurfacesTakeTheDefaultStorageSetAtTheirMaking) {
  CountingStorage process;
  set_default_pixel_storage(process);
  Surface made_after(2, 2);
  // Put back before the checks: a surface made later in the process would otherwise point at a
  // storage that dies with this test.
  set_default_pixel_storage(heap_pixel_storage());
  EXPECT_EQ(&made_after.storage(), &process);
  // An existing surface goes on allocating from the storage it was made with, whatever the default
  // is now.
  made_after.resize(3, 3);
  EXPECT_EQ(process.bytes_held, 9 * sizeof(Pixel));
  EXPECT_EQ(&Surface(1, 1).storage(), &heap_pixel_storage());
}

TEST(Surface, StampChangesWithEveryWriteAccessOnly) {
  Surface s = numbered(3, 2);
  const Surface& view = s;
  uint64_t last = s.stamp();
  // Moves `last` forward on each call, so every expectation covers just the accesses since the one
  // before it.
  const auto changed = [&] {
    const bool moved_on = s.stamp() != last;
    last = s.stamp();
    return moved_on;
  };
  (void)view.row(1), (void)view.at(0, 0), (void)view.pixels();
  EXPECT_FALSE(changed());
  // From here on, asking for mutable access is enough to change the stamp: row() and pixels()
  // count although nothing is written through them.
  s.set(0, 0, 1);
  EXPECT_TRUE(changed());
  (void)s.row(0);
  EXPECT_TRUE(changed());
  (void)s.pixels();
  EXPECT_TRUE(changed());
  s.resize(4, 2);
  EXPECT_TRUE(changed());
  s.set_background(kBack);
  EXPECT_TRUE(changed());
  const Surface copy = s;
  EXPECT_EQ(copy.stamp(), s.stamp());
  Surface moved = std::move(s);
  EXPECT_EQ(moved.stamp(), copy.stamp());
  const Surface& emptied = s;  // NOLINT: the moved-from surface is empty
  EXPECT_EQ(emptied.width(), 0);
  EXPECT_TRUE(emptied.pixels().empty());
  // The emptied surface needs a stamp of its own, or it would pass for the image that moved away.
  EXPECT_NE(emptied.stamp(), copy.stamp());
}

TEST(Surface, BlockCopyClipsToBothSurfaces) {
  Surface src = numbered(4, 4);
  Surface dst(10, 10, kBack);
  dst.set_background(kBack);
  block_copy(dst, 8, -1, 4, 4, src, -1, 0);  // dst x 8..9, y 0..2; src x 0, y 1..3
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      Pixel want = kBack;
      // Column 8 would come from source column -1 and stays background; column 9 takes source
      // column 0. Row -1 is cut off, so row 0 takes source row 1: dst(9, 0) is src(0, 1), or 1100.
      if (y <= 2 && x >= 9) want = src.at(x - 9, y + 1);
      EXPECT_EQ(dst.at(x, y), want) << x << "," << y;
    }
  }
}

TEST(Surface, BlockCopyOfEveryWidthMatchesAPixelByPixelCopy) {
  // Widths and offsets that take each path of the row copy: short, overlapping, long.
  const Surface src = numbered(70, 5);
  for (int w = 1; w <= 40; ++w) {
    // -3 cuts the copy at the left edge, and 33 cuts it at the right edge once w passes 17.
    for (int dx : {-3, 0, 1, 2, 3, 33}) {
      Surface dst(50, 4, kBack);
      block_copy(dst, dx, 1, w, 3, src, 5, 2);
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 50; ++x) {
          const int from_x = x - dx + 5, from_y = y - 1 + 2;
          const bool inside = x >= dx && x < dx + w && y >= 1 && y < 4 && from_y < 5;
          ASSERT_EQ(dst.at(x, y), inside ? src.at(from_x, from_y) : kBack)
              << "w " << w << " dx " << dx << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(Surface, StretchRepeatsAndDropsWholeRowsAndColumns) {
  Surface src = numbered(2, 2);
  Surface dst(4, 4, kBack);
  stretch_copy(dst, 0, 0, 4, 4, src, 0, 0, 2, 2);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, y), src.at(x / 2, y / 2));
  Surface big = numbered(4, 4);
  Surface small(2, 2);
  stretch_copy(small, 0, 0, 2, 2, big, 0, 0, 4, 4);
  // Halving keeps the second of each pair: small(0, 0) is big(1, 1), 1101, and small(1, 1) is
  // big(3, 3), 1303.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(small.at(x, y), big.at(2 * x + 1, 2 * y + 1));
}

TEST(Surface, RaisedEdgeColoursItsRings) {
  Surface s(5, 5, kBack);
  s.set_background(kBack);
  // Two rings, each one pixel wide, leave only the centre of a 5 x 5 surface untouched.
  draw_edge(s, 0, 0, 5, 5, kEdgeRaised);
  EXPECT_EQ(s.at(0, 0), kColor3dLight);
  EXPECT_EQ(s.at(4, 4), kColor3dDarkShadow);
  EXPECT_EQ(s.at(1, 1), kColor3dHighlight);
  EXPECT_EQ(s.at(3, 3), kColor3dShadow);
  EXPECT_EQ(s.at(2, 2), kBack);
}

}  // namespace
}  // namespace tolvi
