/*
 * Drives the change-over timer and the window resize by hand and checks which effect, parameters
 * and picture come next and how the picture is put on screen. A test fills the settings, and the
 * catalogue if it needs one, then calls Load, which stages the first picture without presenting
 * it. After that Timer2_Timer counts ticks, and with an interval of 1 each tick is a change-over,
 * unless one is still under way. Results are read from the screen's fields and from what the
 * scripted host recorded. Two tests call back into the screen from the loader or from a yield, to
 * show that a resize waits for the change-over in progress.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "saver/staging.h"
#include "saver_rig.h"

namespace tolvi {
namespace {

using testing::SaverRig;

TEST(Scheduler, FiveEffectsPerCycleOverTheLoadAndFourChangeOvers) {
  SaverRig rig;
  rig.settings.Interval_Sec = 1;
  rig.screen.Load();
  for (int cycle = 0; cycle < 4; ++cycle) {
    // Load has already made the first choice, so four change-overs complete the cycle of five.
    std::vector<int> effects{rig.screen.Effect_No};
    std::vector<int> positions{rig.screen.Effect_Pos};
    for (int i = 0; i < 4; ++i) {
      rig.screen.Timer2_Timer();
      effects.push_back(rig.screen.Effect_No);
      positions.push_back(rig.screen.Effect_Pos);
    }
    std::sort(effects.begin(), effects.end());
    EXPECT_EQ(effects, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 0}));  // the fifth choice reshuffles
    // Makes the first choice of the next cycle, the part Load played for the first one.
    rig.screen.Timer2_Timer();
  }
}

// Starts inverted, with lo above hi, so the first value added sets both ends.
struct Span {
  int32_t lo = 1 << 30;
  int32_t hi = -(1 << 30);
  void add(int32_t v) { lo = std::min(lo, v), hi = std::max(hi, v); }
};

TEST(Scheduler, ParametersCoverExactlyTheirRanges) {
  struct Want {
    int32_t freq_lo, freq_hi, amp_lo, amp_hi, block_lo, block_hi;
  };
  // Indexed by effect number, so entry 0 is a filler. The zero block ranges of effects 1 to 3 are
  // not compared, since those effects draw no block size.
  const Want want[6] = {{},
                        {1, 15, 5, 100, 0, 0},
                        {1, 15, 5, 100, 0, 0},
                        {1, 15, 5, 20, 0, 0},
                        {1, 3, 5, 30, 10, 15},
                        {1, 4, 5, 15, 10, 26}};
  SaverRig rig;
  Span freq[6], amp[6], block[6];
  // Next_Effect reads Effect_Order, which has to be filled here because Load is not called.
  rig.screen.Shafll_SEQ();
  // Gives every effect 4000 draws, one per cycle of five. The widest range, 5 to 100, has 96
  // values, about 42 draws for each, so both ends are as good as certain to come up.
  for (int i = 0; i < 20000; ++i) {
    const int32_t block_before = rig.screen.Block_Size;
    rig.screen.Next_Effect();
    const int e = rig.screen.Effect_No;
    ASSERT_GE(e, 1);
    ASSERT_LE(e, 5);
    freq[e].add(rig.screen.Wave_Freq);
    amp[e].add(rig.screen.Wave_Amp);
    if (e <= 3) {
      ASSERT_EQ(rig.screen.Block_Size, block_before) << "effect " << e << " drew a block size";
    } else {
      block[e].add(rig.screen.Block_Size);
    }
  }
  for (int e = 1; e <= 5; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(freq[e].lo, want[e].freq_lo);
    EXPECT_EQ(freq[e].hi, want[e].freq_hi);
    EXPECT_EQ(amp[e].lo, want[e].amp_lo);
    EXPECT_EQ(amp[e].hi, want[e].amp_hi);
    if (e >= 4) {
      EXPECT_EQ(block[e].lo, want[e].block_lo);
      EXPECT_EQ(block[e].hi, want[e].block_hi);
    }
  }
}

TEST(Scheduler, BlockSizeStaysZeroUntilABlockEffectIsChosen) {
  SaverRig rig;
  // Entry 0 is a filler: the first choice takes entry 1, so the fourth call is the first to reach
  // a block effect.
  rig.screen.Effect_Order = {0, 1, 2, 3, 4, 5};
  for (int i = 0; i < 3; ++i) {
    rig.screen.Next_Effect();
    EXPECT_EQ(rig.screen.Block_Size, 0);
  }
  rig.screen.Next_Effect();
  EXPECT_GE(rig.screen.Block_Size, 10);
}

TEST(Scheduler, EffectOutsideTheRangeDrawsNothing) {
  SaverRig rig;
  rig.screen.Effect_Order = {0, 9, 1, 1, 1, 1};
  // Lies above the range of every effect, the highest being 15, so finding it again shows that no
  // frequency was drawn.
  rig.screen.Wave_Freq = 77;
  rig.screen.Next_Effect();
  EXPECT_EQ(rig.screen.Effect_No, 9);
  EXPECT_EQ(rig.screen.Wave_Freq, 77);
}

// The ticks (1-based) at which a change-over happens, over `ticks` ticks.
std::vector<int> change_over_ticks(int16_t interval, int ticks) {
  SaverRig rig;
  rig.settings.Interval_Sec = interval;
  rig.screen.Load();
  std::vector<int> at;
  for (int tick = 1; tick <= ticks; ++tick) {
    // Used as a mark: a change-over sets Phase back to 0, while a tick that merely counts leaves
    // it alone.
    rig.screen.Phase = 100;
    rig.screen.Timer2_Timer();
    if (rig.screen.Phase == 0) at.push_back(tick);
  }
  // Also shows that neither Load nor a tick between change-overs presents anything.
  EXPECT_EQ(rig.host.presented.size(), at.size());
  return at;
}

TEST(Scheduler, ChangeOverComesEveryIntervalTicks) {
  EXPECT_EQ(change_over_ticks(10, 25), (std::vector<int>{10, 20}));
  // An interval of zero or less behaves as 1.
  for (int16_t interval : {1, 0, -4}) {
    EXPECT_EQ(change_over_ticks(interval, 3), (std::vector<int>{1, 2, 3})) << interval;
  }
}

TEST(Scheduler, ChangeOverShowsTheNewPictureWholeAndCentred) {
  SaverRig rig;
  rig.settings.Interval_Sec = 1;
  rig.settings.Size_Mode = 2;
  // The second picture is one pixel wider than the screen, so the difference is negative. That
  // tells rounding down, which gives -1, from integer division, which would give 0.
  rig.add_pictures({{101, 51}, {1025, 20}});
  rig.screen.Load();
  rig.screen.Timer2_Timer();
  const Surface& want = rig.loader.pictures["p2"];
  ASSERT_EQ(rig.host.presented.size(), 1u);
  const Surface& shown = rig.host.presented[0];
  ASSERT_EQ(shown.width(), 1025);
  // Column 0 lies off the screen (placed at x = -1) and is not drawn.
  for (int y = 0; y < 20; ++y)
    ASSERT_TRUE(std::equal(want.row(y) + 1, want.row(y) + 1025, shown.row(y) + 1)) << y;
  // Odd differences round down: (1024 - 1025) / 2 -> -1, (768 - 20) / 2 -> 374.
  EXPECT_EQ(rig.host.placements.back(), (testing::Placement{-1, 374, 1025, 20}));
  EXPECT_EQ(rig.screen.Pic_W, 1025);
  rig.screen.Timer2_Timer();
  // The catalogue starts again with the first picture: (1024 - 101) / 2 = 461.5 becomes 461 and
  // (768 - 51) / 2 = 358.5 becomes 358.
  EXPECT_EQ(rig.host.placements.back(), (testing::Placement{461, 358, 101, 51}));
}

TEST(Scheduler, TableIsRebuiltOnlyWhenTheSizeChanges) {
  SaverRig rig;
  rig.settings.Interval_Sec = 1;
  rig.settings.Size_Mode = 2;
  rig.add_pictures({{30, 20}, {30, 20}, {31, 20}});
  rig.screen.Load();
  // Building the table counts with Loop_I, so a value it cannot leave behind shows whether it ran.
  // A rebuild for 31 columns ends at 32.
  rig.screen.Loop_I = -7;
  rig.screen.Timer2_Timer();  // 30 x 20 again
  EXPECT_EQ(rig.screen.Loop_I, -7);
  rig.screen.Timer2_Timer();  // 31 x 20
  EXPECT_EQ(rig.screen.Loop_I, 32);
  EXPECT_EQ(rig.screen.dist_columns(), 31);
}

TEST(Scheduler, WithoutPicturesTheSnapshotIsCopiedBackUnchanged) {
  SaverRig rig;
  rig.settings.Interval_Sec = 1;
  rig.settings.Size_Mode = 3;
  rig.host.desktop = testing::numbered(1024, 768);
  rig.screen.Load();
  // Spoils Display after Load, so the desktop can reappear only if the change-over copies the
  // snapshot over it.
  fill_rect(rig.screen.Display, 0, 0, 1024, 768, 5);  // traces of an effect
  rig.screen.Loop_I = -7;
  rig.screen.Timer2_Timer();
  EXPECT_EQ(rig.screen.Loop_I, -7);
  ASSERT_EQ(rig.host.presented.size(), 1u);
  EXPECT_TRUE(std::equal(rig.host.desktop.pixels().begin(), rig.host.desktop.pixels().end(),
                         rig.host.presented[0].pixels().begin()));
}

TEST(Scheduler, UnreadablePictureShowsBackgroundForOneInterval) {
  SaverRig rig;
  rig.settings.Interval_Sec = 1;
  // Back_Color keeps red in its lowest byte, so 0x0000FF is the rgb(255, 0, 0) expected below.
  rig.settings.Back_Color = 0x0000FF;
  rig.add_pictures({{64, 48}, {64, 48}, {64, 48}});
  // The name stays in File_List, so the picture still gets its turn and fails when it is loaded.
  rig.loader.pictures.erase("p2");
  rig.screen.Load();
  rig.screen.Timer2_Timer();
  const Surface& blank = rig.host.presented.back();
  EXPECT_EQ(blank.width(), 640);
  EXPECT_TRUE(std::all_of(blank.pixels().begin(), blank.pixels().end(),
                          [](Pixel p) { return p == rgb(255, 0, 0); }));
  EXPECT_EQ(rig.screen.Effect_Pos, 2);  // a new effect was still chosen
  rig.screen.Timer2_Timer();
  // Pixel 0,0 of a numbered picture is 1000, which sets it apart from the red background.
  EXPECT_EQ(rig.host.presented.back().at(0, 0), rig.loader.pictures["p3"].at(0, 0));
}

// A host's window resized: the picture on show staged afresh for the new
// screen and shown whole, as a change-over shows one; the effect goes on.
TEST(Scheduler, AResizeStagesThePictureOnShowAfreshForTheNewScreen) {
  SaverRig rig;
  rig.settings.Interval_Sec = 5;
  rig.settings.Size_Mode = 3;
  rig.add_pictures({{200, 100}, {50, 50}});
  rig.host.width = 300;
  rig.host.height = 200;
  rig.screen.Load();
  rig.screen.Timer2_Timer();  // one tick of five
  const int16_t effect = rig.screen.Effect_No;
  // Set away from 0 so that the reset made by the resize can be seen.
  rig.screen.Phase = 100;
  rig.host.width = 401;
  rig.host.height = 301;
  rig.screen.Screen_Resized();
  ASSERT_EQ(rig.host.presented.size(), 1u);
  // The fit of 200 x 100 into 401 x 301: 401 x 200 (200.5 rounds to even).
  const Surface& shown = rig.host.presented[0];
  EXPECT_EQ(shown.width(), 401);
  EXPECT_EQ(shown.height(), 200);
  EXPECT_EQ(shown.at(400, 199), rig.screen.Master.at(400, 199));
  // Centred with the odd difference rounded down: (301 - 200) / 2 = 50.5 becomes 50.
  EXPECT_EQ(rig.host.placements.back(), (testing::Placement{0, 50, 401, 200}));
  EXPECT_EQ(rig.screen.dist_columns(), 401);
  EXPECT_EQ(rig.screen.Phase, 0);
  EXPECT_EQ(rig.screen.Effect_No, effect);
  // The interval runs on: the second picture (50 x 50, fitted to 301 x 301) comes
  // at the fifth tick.
  for (int tick = 2; tick <= 4; ++tick) rig.screen.Timer2_Timer();
  EXPECT_EQ(rig.host.presented.size(), 1u);
  rig.screen.Timer2_Timer();
  EXPECT_EQ(rig.host.placements.back(), (testing::Placement{50, 0, 301, 301}));
  // A configure event of the same size stages nothing.
  const std::size_t presents = rig.host.presented.size();
  rig.screen.Screen_Resized();
  EXPECT_EQ(rig.host.presented.size(), presents);
}

TEST(Scheduler, AResizeStagesTheFittedPictureAfreshFromItsFileEvenDuringALoad) {
  SaverRig rig;
  rig.settings.Size_Mode = 3;
  rig.settings.Interval_Sec = 1;
  rig.add_pictures({{1000, 900}, {300, 600}});
  rig.host.width = 640;
  rig.host.height = 480;
  rig.screen.Load();
  // Stages the catalogue's own picture for the given screen and compares it with Master. A picture
  // staged from an earlier, smaller fit would have lost detail and differ in its pixels.
  const auto staged_like = [&](const char* name, Size screen) {
    Surface want;
    stage_picture(3, screen, rig.loader.pictures[name], want);
    return want.width() == rig.screen.Master.width() &&
           std::equal(want.pixels().begin(), want.pixels().end(),
                      rig.screen.Master.pixels().begin());
  };
  rig.host.width = 1024;
  rig.host.height = 768;
  rig.screen.Screen_Resized();  // not the 533 x 480 fit stretched again
  EXPECT_TRUE(staged_like("p1", {1024, 768}));
  // A resize that comes while the next picture loads waits until it is in.
  rig.loader.on_load = [&] {
    rig.loader.on_load = nullptr;
    rig.host.width = 800;
    rig.host.height = 600;
    rig.screen.Screen_Resized();
  };
  rig.screen.Timer2_Timer();
  // By the time the change-over returns, the resize has been carried out too. At 800 x 600 the
  // second picture fits at its own 300 x 600.
  EXPECT_EQ(rig.screen.Scr_W, 800);
  EXPECT_TRUE(staged_like("p2", {800, 600}));
  EXPECT_EQ(rig.host.presented.back().width(), rig.screen.Master.width());
}

TEST(Scheduler, AResizeWithoutPicturesTakesTheDesktopAgainAtTheNewSize) {
  SaverRig rig;
  rig.settings.Size_Mode = 2;
  rig.host.desktop = testing::numbered(300, 200);
  rig.host.width = 300;
  rig.host.height = 200;
  rig.screen.Load();
  // The new desktop has other pixels than a scaled or cropped copy of the first would have, so a
  // match means that it was captured again.
  rig.host.desktop = testing::numbered(120, 90);
  rig.host.width = 120;
  rig.host.height = 90;
  rig.screen.Screen_Resized();
  ASSERT_EQ(rig.host.presented.size(), 1u);
  const auto want = rig.host.desktop.pixels();
  const auto shown = rig.host.presented[0].pixels();
  EXPECT_TRUE(std::equal(want.begin(), want.end(), shown.begin(), shown.end()));
}

TEST(Scheduler, AResizeAfterAnUnreadablePictureShowsBackgroundAtItsSize) {
  SaverRig rig;
  rig.settings.Back_Color = 0x0000FF;
  rig.settings.Size_Mode = 3;
  rig.add_pictures({{64, 48}});
  // Removed before Load, so no picture has been staged when the resize comes.
  rig.loader.pictures.erase("p1");
  rig.screen.Load();
  rig.host.width = 500;
  rig.screen.Screen_Resized();
  const Surface& blank = rig.host.presented.back();
  EXPECT_EQ(blank.width(), 45);  // the layout size Master keeps
  EXPECT_TRUE(std::all_of(blank.pixels().begin(), blank.pixels().end(),
                          [](Pixel p) { return p == rgb(255, 0, 0); }));
}

}  // namespace
}  // namespace tolvi

namespace tolvi {
namespace {

// Both calls are made from inside a yield, as events arriving there would be. The tick is lost for
// good, while the resize is remembered and carried out before the outer Timer2_Timer returns.
TEST(Scheduler, WhileAChangeOverPutsItsPictureUpTicksAreDroppedAndANewScreenSizeWaits) {
  testing::SaverRig rig;
  rig.settings.Size_Mode = 3;
  rig.settings.Interval_Sec = 1;
  rig.add_pictures({{200, 100}, {50, 50}});
  rig.host.width = 300;
  rig.host.height = 200;
  rig.screen.Load();
  bool once = false;
  rig.host.on_yield = [&] {
    // The change-over and the resize yield again, and without this guard those yields would repeat
    // the calls.
    if (once) return;
    once = true;  // the first yield of the change-over, its picture staged
    rig.screen.Timer2_Timer();
    rig.host.width = 401;
    rig.host.height = 301;
    rig.screen.Screen_Resized();
    // Still the old width: the resize has only been noted.
    EXPECT_EQ(rig.screen.Scr_W, 300);
  };
  rig.screen.Timer2_Timer();
  // Load asks for p1, the change-over for p2, and the delayed resize for p2 again. Had the inner
  // tick counted, it would have been a change-over of its own and moved on to another picture.
  EXPECT_EQ(rig.loader.asked, (std::vector<std::string>{"p1", "p2", "p2"}));
  EXPECT_EQ(rig.screen.Scr_W, 401);
  EXPECT_EQ(rig.screen.Master.width(), 301);  // p2 fitted to the new screen
  // The square picture takes the height of 301, which leaves (401 - 301) / 2 = 50 on the left.
  EXPECT_EQ(rig.host.placements.back(), (testing::Placement{50, 0, 301, 301}));
}

}  // namespace
}  // namespace tolvi
