/*
 * Checks the way of a picture from the loader through fitting and cropping into Master, and the
 * placing of the display on the screen. Each test sets screen size, settings and pictures on a
 * SaverRig before Load, because Load already stages the first picture; Load_Image or timer ticks
 * then bring the next ones. Results are compared with sizes worked out by hand, with the loader's
 * record of what was asked, or with stage_picture run separately on the same picture. The later
 * tests cover order and position, and loads that fail because a picture is unreadable or too large
 * for memory.
 */
#include "saver/staging.h"

#include <gtest/gtest.h>

#include <new>

#include "saver_rig.h"

namespace tolvi {
namespace {

using testing::SaverRig;

// Mode, screen and picture go in; master is the fitted size expected and target the box it was
// fitted to. The box is not a hard limit: master may be higher than target.
struct FitCase {
  int16_t mode;
  Size screen;
  Size picture;
  Size master;
  Size target;
};

class StagingFit : public ::testing::TestWithParam<FitCase> {};

// The sizes are read in three places, as the whole of master_part, as Pic_W and Pic_H, and as
// Tgt_W and Tgt_H, so that these cannot drift apart.
TEST_P(StagingFit, MasterTakesTheFittedSize) {
  const FitCase& c = GetParam();
  SaverRig rig;
  rig.host.width = c.screen.width;
  rig.host.height = c.screen.height;
  rig.settings.Size_Mode = c.mode;
  rig.add_pictures({{c.picture.width, c.picture.height}});
  rig.screen.Load();
  EXPECT_EQ(rig.screen.master_part().whole, c.master);
  EXPECT_EQ((Size{rig.screen.Pic_W, rig.screen.Pic_H}), c.master);
  EXPECT_EQ((Size{rig.screen.Tgt_W, rig.screen.Tgt_H}), c.target);
}

// Mode 0 fits to 640 x 480, mode 1 to 800 x 600, mode 2 keeps the picture's own size, and the
// other values here, -1 included, fit to the screen. A picture wider than high takes the box's
// width, even if it then exceeds the height: 1000 x 900 becomes 640 x 576. Otherwise it takes the
// height: 300 x 600 becomes 240 x 480.
INSTANTIATE_TEST_SUITE_P(
    SizeModes, StagingFit,
    ::testing::Values(FitCase{0, {1024, 768}, {1000, 900}, {640, 576}, {640, 480}},
                      FitCase{0, {1024, 768}, {300, 600}, {240, 480}, {640, 480}},
                      FitCase{1, {1024, 768}, {500, 500}, {600, 600}, {800, 600}},
                      FitCase{1, {1024, 768}, {100, 50}, {800, 400}, {800, 600}},
                      FitCase{3, {1024, 768}, {1000, 900}, {1024, 922}, {1024, 768}},
                      FitCase{7, {1024, 768}, {1000, 900}, {1024, 922}, {1024, 768}},
                      FitCase{-1, {1024, 768}, {300, 600}, {384, 768}, {1024, 768}},
                      FitCase{2, {1024, 768}, {2000, 1500}, {2000, 1500}, {2000, 1500}}));

TEST(Staging, MasterAndDisplayHoldOnlyWhatCanReachTheScreen) {
  // The part shown plus the largest displacement (100) round it, within the picture.
  struct Case {
    int16_t mode;
    Size screen, picture;
    // In pixels of the whole staged picture, with right and bottom exclusive. The display below is
    // in screen coordinates and goes negative where the held part reaches beyond the screen.
    PictureRect held;
    testing::Placement display;
  };
  // For 2000 x 1500 the hidden margin is (2000 - 1024) / 2 = 488 on the left, and 488 - 100 = 388
  // is the first column held. At 1100 wide the margin is only 38, less than 100, so the whole
  // width is held. In the last case (922 - 400) / 2 = 261 rows are hidden above, which gives rows
  // 161 to 761.
  const Case cases[] = {
      // 2000 x 1500 on 1024 x 768: shown [488, 1512) x [366, 1134).
      {2, {1024, 768}, {2000, 1500}, {388, 266, 1612, 1234}, {-100, -100, 1224, 968}},
      // Larger in one direction only; an odd difference puts the extra pixel right.
      {2, {1024, 768}, {3001, 500}, {889, 0, 2113, 500}, {-100, 134, 1224, 500}},
      {2, {1024, 768}, {1100, 700}, {0, 0, 1100, 700}, {-38, 34, 1100, 700}},
      // Mode 3 on a wide screen: 1000 x 900 fits as 1024 x 922, 77 rows above and below.
      {3, {1024, 768}, {1000, 900}, {0, 0, 1024, 922}, {0, -77, 1024, 922}},
      {3, {1024, 400}, {1000, 900}, {0, 161, 1024, 761}, {0, -100, 1024, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.picture.width << "x" << c.picture.height);
    SaverRig rig;
    rig.host.width = c.screen.width;
    rig.host.height = c.screen.height;
    rig.settings.Size_Mode = c.mode;
    rig.add_pictures({{c.picture.width, c.picture.height}});
    rig.screen.Load();
    EXPECT_EQ(rig.screen.master_part().held, c.held);
    EXPECT_EQ(rig.screen.display_part(), rig.screen.master_part());
    EXPECT_EQ(rig.screen.Master.width(), c.held.width());
    EXPECT_EQ(rig.screen.Master.height(), c.held.height());
    EXPECT_EQ(rig.host.placements.back(), c.display);
    // Master's pixel (0, 0) is the staged picture's pixel at the part's corner.
    Surface staged;
    // Stages the whole picture without cropping, as a reference. Comparing the first and the last
    // pixel catches both a wrong offset and a wrong extent.
    stage_picture(c.mode, c.screen, rig.loader.pictures["p1"], staged);
    EXPECT_EQ(rig.screen.Master.at(0, 0), staged.at(c.held.left, c.held.top));
    EXPECT_EQ(rig.screen.Master.at(c.held.width() - 1, c.held.height() - 1),
              staged.at(c.held.right - 1, c.held.bottom - 1));
  }
}

TEST(Staging, FitRoundsHalfToEven) {
  // 4 * 480 / 5 = 384; 1 * 640 / 256 = 2.5 -> 2; 3 * 640 / 256 = 7.5 -> 8.
  EXPECT_EQ(fit_size({640, 480}, {4, 5}), (Size{384, 480}));
  EXPECT_EQ(fit_size({640, 480}, {256, 1}), (Size{640, 2}));
  EXPECT_EQ(fit_size({640, 480}, {256, 3}), (Size{640, 8}));
}

TEST(Staging, OwnSizeIsCopiedOneToOne) {
  SaverRig rig;
  rig.settings.Size_Mode = kSizeModeOwn;
  rig.add_pictures({{37, 21}});
  rig.screen.Load();
  const Surface& want = rig.loader.pictures["p1"];
  ASSERT_EQ(rig.screen.Master.width(), 37);
  EXPECT_TRUE(
      std::equal(want.pixels().begin(), want.pixels().end(), rig.screen.Master.pixels().begin()));
}

TEST(Staging, FittedModesTakeTheLoadersFitAsItIs) {
  // 1280 x 1279 fits mode 0 as 640 x 640 (639.5 rounds to even); fitting that square
  // again would give 480 x 480, so the fit must be taken as it comes, 1:1.
  struct Case {
    int16_t mode;
    Size picture, master, box;
  };
  // 30 x 70 is higher than wide, so it takes the height 600, and its width is 600 * 30 / 70 =
  // 257.14, rounded to 257. Mode 9 has no box of its own and uses the screen.
  for (const Case c : {Case{kSizeMode640, {1280, 1279}, {640, 640}, {640, 480}},
                       Case{kSizeMode800, {30, 70}, {257, 600}, {800, 600}},
                       Case{9, {1000, 900}, {1024, 922}, {1024, 768}}}) {
    SCOPED_TRACE(c.mode);
    SaverRig rig;
    rig.settings.Size_Mode = c.mode;
    rig.add_pictures({{c.picture.width, c.picture.height}});
    rig.screen.Load();
    // One entry means that the loader was asked for exactly one fit, with the box of the mode.
    EXPECT_EQ(rig.loader.boxes, (std::vector<Size>{c.box}));
    Surface want;
    stage_picture(c.mode, {1024, 768}, rig.loader.pictures["p1"], want);
    // Sizes must agree before the pixels are compared: std::equal takes its length from want and
    // would read past the end of a smaller Master.
    ASSERT_EQ((Size{rig.screen.Master.width(), rig.screen.Master.height()}), c.master);
    EXPECT_TRUE(
        std::equal(want.pixels().begin(), want.pixels().end(), rig.screen.Master.pixels().begin()));
  }
  SaverRig own;
  own.settings.Size_Mode = kSizeModeOwn;
  own.add_pictures({{30, 70}});
  own.screen.Load();
  EXPECT_TRUE(own.loader.boxes.empty());  // the own size is loaded whole
}

TEST(Staging, TicksDuringALoadAreDroppedAndNoChangeOverNests) {
  SaverRig rig;
  rig.settings.Interval_Sec = 1;
  rig.settings.Size_Mode = kSizeModeOwn;
  rig.add_pictures({{10, 10}, {20, 10}, {30, 10}});
  rig.screen.Load();
  int ticks = 0;
  // Set after the first Load, so it runs only inside the change to p2. With an interval of one
  // second, each of the three ticks would start a change of its own if it were accepted.
  rig.loader.on_load = [&] {
    for (int i = 0; i < 3; ++i, ++ticks) rig.screen.Timer2_Timer();
  };
  rig.screen.Timer2_Timer();
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(rig.loader.asked, (std::vector<std::string>{"p1", "p2"}));
  // The dropped ticks are not counted later either: the new picture gets its full interval.
  EXPECT_EQ(rig.screen.Sec_Count, 0);
  EXPECT_EQ(rig.screen.Master.width(), 20);
}

// 64 x 48 grows tenfold to 640 x 480, so each source pixel covers a 10 x 10 block. The steps 7 and
// 3 share no factor with 10, so the samples fall on every position within a block.
TEST(Staging, EnlargingRepeatsWholeRowsAndColumns) {
  SaverRig rig;
  rig.settings.Size_Mode = kSizeMode640;
  rig.add_pictures({{64, 48}});
  rig.screen.Load();
  const Surface& want = rig.loader.pictures["p1"];
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 3) ASSERT_EQ(rig.screen.Master.at(x, y), want.at(x / 10, y / 10));
}

TEST(Staging, UnreadablePictureLeavesBackgroundAtThePreviousSize) {
  SaverRig rig;
  rig.settings.Back_Color = 0x00332211;
  rig.settings.Size_Mode = kSizeMode640;
  rig.add_pictures({{100, 50}, {10, 10}});
  // The name stays in the order while its picture is gone, so the loader is still asked for p2 and
  // fails.
  rig.loader.pictures.erase("p2");
  rig.screen.Load();
  ASSERT_EQ(rig.screen.Master.width(), 640);
  ASSERT_EQ(rig.screen.Master.height(), 320);
  rig.screen.Load_Image();
  EXPECT_EQ(rig.screen.Master.width(), 640);
  EXPECT_EQ(rig.screen.Master.height(), 320);
  // Back_Color holds red in its lowest byte: 0x00332211 is red 0x11, green 0x22, blue 0x33.
  for (Pixel p : rig.screen.Master.pixels()) ASSERT_EQ(p, rgb(0x11, 0x22, 0x33));
  EXPECT_EQ(rig.screen.Img_Pos, 0);  // the order restarts even so
  rig.screen.Load_Image();
  EXPECT_EQ(rig.loader.asked.back(), "p1");
  EXPECT_EQ(rig.screen.Master.width(), 640);
}

TEST(Staging, FirstPictureUnreadableKeepsTheLayoutSize) {
  SaverRig rig;
  rig.add_pictures({{100, 50}});
  rig.loader.pictures.clear();
  rig.screen.Load();
  EXPECT_EQ(rig.screen.Master.width(), 45);
  EXPECT_EQ(rig.screen.Display.width(), 45);
  // Master keeps its width of 45, and the display is centred with that width: (1024 - 45) / 2 =
  // 489 in whole numbers.
  EXPECT_EQ(rig.screen.display_left, (1024 - 45) / 2);
}

// Img_Pos already points at the next picture when a load returns: 1 after p1, and 0 after p3, the
// last.
TEST(Staging, PositionWalksTheOrderAndRestartsAfterTheLast) {
  SaverRig rig;
  rig.add_pictures({{10, 10}, {20, 10}, {30, 10}});
  rig.screen.Load();
  std::vector<int> positions{rig.screen.Img_Pos};
  for (int i = 0; i < 4; ++i) {
    rig.screen.Load_Image();
    positions.push_back(rig.screen.Img_Pos);
  }
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 0, 1, 2}));
  EXPECT_EQ(rig.loader.asked, (std::vector<std::string>{"p1", "p2", "p3", "p1", "p2"}));
}

TEST(Staging, ShuffledCyclesEachHoldEveryPicture) {
  SaverRig rig;
  rig.settings.Order_Mode = 1;
  rig.add_pictures({{10, 10}, {20, 10}, {30, 10}, {40, 10}});
  rig.screen.Load();
  // Together with Load this makes 12 pictures, three full cycles of four.
  for (int i = 0; i < 11; ++i) rig.screen.Load_Image();
  ASSERT_EQ(rig.loader.asked.size(), 12u);
  for (int cycle = 0; cycle < 3; ++cycle) {
    std::vector<std::string> seen(rig.loader.asked.begin() + 4 * cycle,
                                  rig.loader.asked.begin() + 4 * cycle + 4);
    // The order within a cycle is random, so only the set of names is compared.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"p1", "p2", "p3", "p4"}));
  }
}

}  // namespace
}  // namespace tolvi

namespace tolvi::testing {
namespace {

// The heap, refusing any one request above a size.
class SmallStorage : public PixelStorage {
 public:
  // The limit holds for a single request; the total in use is not counted.
  explicit SmallStorage(std::size_t limit) : limit_(limit) {}
  void* allocate(std::size_t bytes) override {
    // Refusing before the heap is asked means that every block handed out is a heap block, which
    // is why release can pass it straight on.
    if (bytes > limit_) throw std::bad_alloc();
    return heap_pixel_storage().allocate(bytes);
  }
  void release(void* pixels, std::size_t bytes) noexcept override {
    heap_pixel_storage().release(pixels, bytes);
  }

 private:
  std::size_t limit_;
};

TEST(Staging, APictureThereIsNoRoomForIsAFailedLoad) {
  // Out of memory in the loader, or in staging the picture at its own size, gives
  // the background for that picture's interval; the next picture shows as usual.
  for (const bool in_loader : {true, false}) {
    SCOPED_TRACE(in_loader ? "loader" : "staging");
    // Room for 20000 pixels: 20 x 10 and 30 x 20 fit, while 400 x 300 needs 120000 and is refused.
    // Master returns its pixels through this storage when it is destroyed, so the storage must be
    // declared before the rig.
    SmallStorage small(200 * 100 * sizeof(Pixel));  // outlives the rig's Master
    SaverRig rig;
    rig.settings.Back_Color = 0x00332211;
    rig.settings.Size_Mode = kSizeModeOwn;
    rig.add_pictures({{20, 10}, {400, 300}, {30, 20}});
    rig.screen.Master.set_storage(small);
    rig.screen.Load();
    ASSERT_EQ(rig.screen.Master.width(), 20);
    // Set after the first picture is loaded, so that the failure hits p2.
    if (in_loader) rig.loader.on_load = [] { throw std::bad_alloc(); };
    rig.screen.Load_Image();
    // The failed picture leaves the size of the one before it, filled with the background colour.
    EXPECT_EQ(rig.screen.Master.width(), 20);
    for (Pixel p : rig.screen.Master.pixels()) ASSERT_EQ(p, rgb(0x11, 0x22, 0x33));
    EXPECT_EQ(rig.screen.Pic_Orgn.width(), 0);
    rig.loader.on_load = nullptr;
    rig.screen.Load_Image();
    EXPECT_EQ(rig.screen.Master.width(), 30);
    EXPECT_EQ(rig.screen.Master.at(0, 0), rig.loader.pictures["p3"].at(0, 0));
  }
}

}  // namespace
}  // namespace tolvi::testing
