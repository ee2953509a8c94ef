/*
 * Draws frames of the wave effects over a numbered picture and compares Display, pixel by pixel,
 * with an image built from a list of plain copies. RenderRig sets the picture, the effect and its
 * parameters directly, without Load; a test then sets Phase and calls Draw_Wave, or lets run_frame
 * or Timer1_Timer do the stepping. The host's yield hook is the way into a running frame: tests
 * use it to look at Display, clear Run_Flag or force a change-over between two bands. Copies are
 * recorded first and made later, so a look at Display from inside the hook needs finish_copies
 * before it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "saver_rig.h"

namespace tolvi {
namespace {

using testing::numbered;
using testing::SaverRig;

// Does not occur in the numbered pictures used here, so a pixel still in this colour was not
// written.
constexpr Pixel kBack = 0x00ABCDEF;

// A screen with a numbered w x h Master and a Display of the same size in kBack.
struct RenderRig : SaverRig {
  RenderRig(int w, int h, int16_t effect, int32_t freq, int32_t amp, int32_t block = 0) {
    screen.Master = numbered(w, h);
    screen.Display = Surface(w, h, kBack);
    screen.Deg_Rad = 3.1456 / 180;
    // While this is false a frame neither copies nor presents.
    screen.Run_Flag = true;
    screen.Effect_No = effect;
    screen.Wave_Freq = freq;
    screen.Wave_Amp = amp;
    screen.Block_Size = block;
    // Comes after the surfaces are set, since the table takes its size from the picture: w columns
    // by h rows, counted from 1.
    screen.Make_Dist_Table();
  }
};

// A w x h block taken from (sx, sy) of Master and put at (dx, dy). It may reach over the edges of
// either surface; expected() drops what lies outside.
struct Copy {
  int dx, dy, w, h, sx, sy;
};

// Display as kBack with these copies from Master made one pixel at a time.
Surface expected(const Surface& master, const std::vector<Copy>& copies) {
  Surface out(master.width(), master.height(), kBack);
  for (const Copy& c : copies) {
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        // Reads from master and not from out, so overlapping copies do not feed each other; where
        // two overlap, the later in the list wins.
        const int tx = c.dx + x, ty = c.dy + y, fx = c.sx + x, fy = c.sy + y;
        if (tx < 0 || ty < 0 || tx >= out.width() || ty >= out.height()) continue;
        if (fx < 0 || fy < 0 || fx >= master.width() || fy >= master.height()) continue;
        out.set(tx, ty, master.at(fx, fy));
      }
    }
  }
  return out;
}

::testing::AssertionResult same(const Surface& got, const Surface& want) {
  // Sizes first, because the loops below run over the size of want and would read outside a
  // smaller got.
  if (got.width() != want.width() || got.height() != want.height())
    return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height();
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x)
      if (got.at(x, y) != want.at(x, y))
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << ": " << got.at(x, y) << " != " << want.at(x, y);
  return ::testing::AssertionSuccess();
}

TEST(Renderer, PhaseRunsFrom5To1075AndStartsAgainAt5) {
  RenderRig rig(4, 4, 0, 1, 1);
  std::vector<int> phases;
  // One full round is 1075 / 5 = 215 frames, so index 214 holds the last value and two more frames
  // show the restart. Effect 0 copies nothing and does not yield, which leaves one yield per
  // frame, made outside Draw_Wave.
  for (int frame = 0; frame < 217; ++frame) {
    rig.screen.run_frame();
    phases.push_back(rig.screen.Phase);
  }
  EXPECT_EQ(phases[0], 5);
  EXPECT_EQ(phases[214], 1075);
  EXPECT_EQ(phases[215], 5);
  EXPECT_EQ(phases[216], 10);
  EXPECT_EQ(rig.host.presented.size(), 217u);  // one present per frame
  EXPECT_EQ(rig.host.yields, 217);
}

TEST(Renderer, PhaseLoopDisablesItsTimerAndEndsWithRunFlag) {
  RenderRig rig(4, 4, 0, 1, 1);
  rig.host.on_yield = [&] {
    // The loop ends by this flag alone here: three frames of 5 leave Phase at 15.
    if (rig.host.yields == 3) rig.screen.Run_Flag = false;
  };
  rig.screen.Timer1_Timer();
  EXPECT_EQ(rig.host.calls.front(), "disable_timer1");
  EXPECT_EQ(rig.host.presented.size(), 3u);
  EXPECT_EQ(rig.screen.Phase, 15);
}

TEST(Renderer, DistanceTableRoundsHalfToEven) {
  RenderRig rig(3, 2, 0, 1, 1);
  // Distances run from the centre (1.5, 1). Row 1 has 0.5, 0.5 and 1.5, which become 0, 0 and 2;
  // rounding halves up would give 1, 1 and 2. Row 2 has 1.12, 1.12 and 1.80.
  const int want[2][3] = {{0, 0, 2}, {1, 1, 2}};
  for (int row = 1; row <= 2; ++row)
    for (int column = 1; column <= 3; ++column)
      EXPECT_EQ(rig.screen.dist_at(column, row), want[row - 1][column - 1]) << column << "," << row;
  // The counters are left one past the last column and row, as a finished loop leaves them. The
  // mid-frame rebuilds tested below depend on these values.
  EXPECT_EQ(rig.screen.Loop_I, 4);
  EXPECT_EQ(rig.screen.Loop_J, 3);
  RenderRig one(1, 1, 0, 1, 1);
  EXPECT_EQ(one.screen.dist_at(1, 1), 1);
  EXPECT_EQ(Tolvi_A::Distance(0, 0, 2.5, 0), 2);
  EXPECT_EQ(Tolvi_A::Distance(0, 0, 3, 4), 5);
}

TEST(Renderer, EffectOneShiftsItsFirstRowsBy5Then8) {
  // The bands overlap: the second rewrites row 2 from x = 8 on, while x = 5 to 7 of that row keep
  // the pixels of the first.
  RenderRig rig(40, 3, 1, 10, 20);
  rig.screen.Phase = 5;
  rig.screen.Draw_Wave(1);
  // Row 1 (15 degrees, 5.18) to x = 5, row 2 (25 degrees, 8.46) to x = 8, each band two rows.
  EXPECT_TRUE(same(rig.screen.Display,
                   expected(rig.screen.Master, {{5, 1, 40, 2, 0, 1}, {8, 2, 40, 2, 0, 2}})));
  ASSERT_EQ(rig.host.presented.size(), 1u);
  EXPECT_EQ(rig.host.yields, 3);  // band 3 falls below the last row
}

// The display after the first yield of a frame drawn with Phase 5, with the
// copies recorded so far made.
Surface first_band(RenderRig& rig) {
  Surface seen;
  rig.host.on_yield = [&] {
    if (rig.host.yields != 1) return;
    // Without this the recorded band would still be missing from Display and the copy taken next
    // would show the picture before it.
    rig.screen.finish_copies();
    seen = rig.screen.Display;
  };
  rig.screen.Phase = 5;
  rig.screen.Draw_Wave(rig.screen.Effect_No);
  return seen;
}

TEST(Renderer, FirstPiecesOfEachEffectLandWhereTheirDisplacementSays) {
  {
    SCOPED_TRACE("effect 2: column 1 down by 5");
    // The angle is 5 + 1 * 10 = 15 degrees, and sin(15) * 20 = 5.18 rounds to 5. The band is two
    // columns wide.
    RenderRig rig(6, 20, 2, 10, 20);
    EXPECT_TRUE(same(first_band(rig), expected(rig.screen.Master, {{1, 5, 2, 20, 1, 0}})));
  }
  {
    SCOPED_TRACE("effect 3: rows 1..4 to (5, R(1 + 5.18))");
    RenderRig rig(20, 12, 3, 10, 20);
    EXPECT_TRUE(same(first_band(rig), expected(rig.screen.Master, {{5, 6, 20, 4, 0, 1}})));
  }
  {
    // Column 1: sin(6) * 10 = 1.05 down; rows 1 and 16: R(cos(6) * 10) = 10, R(cos(21) * 10) = 9.
    SCOPED_TRACE("effect 4: first column of blocks");
    RenderRig rig(30, 30, 4, 1, 10, 15);
    EXPECT_TRUE(same(first_band(rig), expected(rig.screen.Master,
                                               {{11, 2, 15, 15, 1, 1}, {10, 17, 15, 15, 1, 16}})));
  }
  {
    // Distance 7 from (6, 6): cos((5 + 7 * 2) degrees) * 10 = 9.45; blocks are 11 square.
    SCOPED_TRACE("effect 5: first column of blocks");
    // The second block starts at (1, 11), again 7 from the centre, so it too moves by 9: 1 + 9 =
    // 10 across, 11 + 9 = 20 down. Blocks start 10 apart but are 11 square, so neighbours overlap
    // by one pixel.
    RenderRig rig(12, 12, 5, 2, 10, 10);
    EXPECT_TRUE(same(first_band(rig), expected(rig.screen.Master,
                                               {{10, 10, 11, 11, 1, 1}, {10, 20, 11, 11, 1, 11}})));
  }
}

TEST(Renderer, WithoutDisplacementEveryEffectCopiesAllButRowOrColumnZero) {
  struct Case {
    int16_t effect;
    bool row0;
    bool column0;
  };
  for (const Case c : {Case{1, false, true}, Case{2, true, false}, Case{3, false, true},
                       Case{4, false, false}, Case{5, false, false}}) {
    SCOPED_TRACE(c.effect);
    // With an amplitude of 0 the phase and frequency have no effect on the result. What stays in
    // kBack is the row or column the effect's loop skips by starting at 1.
    RenderRig rig(100, 37, c.effect, 7, 0, 15);
    rig.screen.Phase = 35;
    rig.screen.Draw_Wave(c.effect);
    const int x0 = c.column0 ? 0 : 1;
    const int y0 = c.row0 ? 0 : 1;
    EXPECT_TRUE(same(rig.screen.Display, expected(rig.screen.Master, {{x0, y0, 100, 37, x0, y0}})));
  }
}

TEST(Renderer, EffectsOneAndTwoNeverWriteRowOrColumnZero) {
  for (int32_t freq : {1, 7, 15}) {
    for (int16_t phase : {5, 300, 1075}) {
      RenderRig rows(60, 50, 1, freq, 100);
      rows.screen.Phase = phase;
      rows.screen.Draw_Wave(1);
      RenderRig columns(50, 60, 2, freq, 100);
      columns.screen.Phase = phase;
      columns.screen.Draw_Wave(2);
      for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(rows.screen.Display.at(i, 0), kBack);
        ASSERT_EQ(columns.screen.Display.at(0, i), kBack);
      }
    }
  }
}

TEST(Renderer, EffectFourColumnsStartEveryBlockFromOne) {
  RenderRig rig(100, 40, 4, 2, 17, 15);
  std::vector<int> columns;
  rig.host.on_yield = [&] { columns.push_back(rig.screen.Loop_I); };
  rig.screen.Phase = 5;
  rig.screen.Draw_Wave(4);
  // One yield for each column of blocks, 15 apart; the next would start at 106, past the width of
  // 100.
  EXPECT_EQ(columns, (std::vector<int>{1, 16, 31, 46, 61, 76, 91}));
  EXPECT_EQ(rig.host.presented.size(), 1u);
}

TEST(Renderer, EffectOutsideOneToFiveOnlyPresents) {
  for (int16_t effect : {0, 6, -1}) {
    RenderRig rig(10, 10, effect, 5, 50, 10);
    rig.screen.Draw_Wave(effect);
    EXPECT_TRUE(same(rig.screen.Display, expected(rig.screen.Master, {})));
    EXPECT_EQ(rig.host.presented.size(), 1u);
    EXPECT_EQ(rig.host.yields, 0);
  }
}

TEST(Renderer, ClearedRunFlagStopsCopyingAndPresenting) {
  for (int16_t effect = 1; effect <= 5; ++effect) {
    SCOPED_TRACE(effect);
    RenderRig rig(100, 50, effect, 5, 20, 10);
    Surface at_stop;
    rig.host.on_yield = [&] {
      if (rig.host.yields != 3) return;
      rig.screen.Run_Flag = false;
      // Taken without finish_copies, so the comparison below also fails if copies still pending
      // are made after the flag is cleared.
      at_stop = rig.screen.Display;
    };
    rig.screen.Timer1_Timer();
    EXPECT_TRUE(same(rig.screen.Display, at_stop));
    EXPECT_TRUE(rig.host.presented.empty());
    EXPECT_EQ(rig.host.yields, 4);  // three in the frame, then the phase loop's own
  }
}

// A rig whose first yield performs a change-over to a w x h picture (staged 1:1).
struct ChangeOverRig : RenderRig {
  // The whole frame runs inside the constructor, so a test just reads what it left behind.
  // Effect_Order holds nothing but effect 3, which draws no block size, so the change-over leaves
  // Block_Size at 10. The hook tests for the first yield because the change-over yields too and
  // would otherwise start another one.
  ChangeOverRig(int w0, int h0, int16_t effect, int w1, int h1)
      : RenderRig(w0, h0, effect, 2, 10, 10) {
    settings.Interval_Sec = 1;
    settings.Size_Mode = 2;
    add_pictures({{w1, h1}});
    screen.Effect_Order = {0, 3, 3, 3, 3, 3};
    host.on_yield = [this] {
      if (host.yields == 1) screen.Timer2_Timer();
    };
    screen.Phase = 5;
    screen.Draw_Wave(effect);
  }
};

TEST(Renderer, RebuildMidFrameContinuesFromTheNewCounter) {
  // A change-over that rebuilds the table yields twice itself: once the picture is
  // staged, once the table is made.
  constexpr int kChangeOverYields = 2;
  {
    SCOPED_TRACE("effect 1, larger picture: Loop_I is past the old bound, the frame is shown");
    ChangeOverRig rig(50, 40, 1, 200, 100);
    EXPECT_EQ(rig.host.yields, 1 + kChangeOverYields);
    EXPECT_EQ(rig.host.presented.size(), 2u);  // the change-over's and the frame's
    // The table of 200 columns leaves Loop_I at 201 and the frame's own step makes it 202.
    EXPECT_EQ(rig.screen.Loop_I, 202);
  }
  {
    SCOPED_TRACE("effect 2, smaller picture: the frame goes on from column 32 to 100");
    ChangeOverRig rig(100, 40, 2, 30, 20);
    // The table of 30 columns leaves Loop_I at 31, so the frame resumes at 32 and keeps its old
    // bound of 100: 69 more yields.
    EXPECT_EQ(rig.host.yields, 1 + kChangeOverYields + (100 - 32 + 1));
    EXPECT_EQ(rig.host.presented.size(), 2u);
    EXPECT_TRUE(same(rig.host.presented[1], rig.host.presented[0]));  // nothing left to copy
  }
  {
    SCOPED_TRACE("effect 5, smaller picture: the next table index is outside, no present");
    ChangeOverRig rig(100, 100, 5, 30, 30);
    EXPECT_EQ(rig.host.yields, 1 + kChangeOverYields);
    EXPECT_EQ(rig.host.presented.size(), 1u);
    // The counter left at 31 plus the block size of 10 gives 41, outside a table of 30 columns.
    EXPECT_EQ(rig.screen.Loop_I, 41);
  }
}

TEST(Renderer, VerticalBandsAlwaysReadTheCurrentMaster) {
  // A same-sized picture staged inside the first yield: every later band reads it.
  RenderRig rig(40, 10, 2, 3, 0);
  rig.settings.Interval_Sec = 1;
  rig.settings.Size_Mode = 2;
  rig.add_pictures({{40, 10}});
  Surface& replacement = rig.loader.pictures["p1"];
  // Two numbered pictures of one size are identical, so the replacement is shifted by 7 to tell it
  // from the old Master.
  for (Pixel& p : replacement.pixels()) p += 7;
  rig.screen.Effect_Order = {0, 3, 3, 3, 3, 3};
  rig.host.on_yield = [&] {
    if (rig.host.yields != 1) return;
    rig.screen.Timer2_Timer();
    // Has to follow the change-over, which draws a new amplitude for the effect it chooses.
    rig.screen.Wave_Amp = 0;  // keep the bands unshifted
  };
  rig.screen.Phase = 5;
  rig.screen.Draw_Wave(2);
  EXPECT_TRUE(same(rig.screen.Display, replacement));
  // A pixel changed in place between frames shows in the next one.
  rig.host.on_yield = nullptr;
  rig.screen.Master.set(5, 3, 77);
  rig.screen.Draw_Wave(2);
  EXPECT_EQ(rig.screen.Display.at(5, 3), 77u);
}

}  // namespace
}  // namespace tolvi
