// Frames whose copies are held back and made band by band against frames that
// make every copy at once, in loop order.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "saver/frame_copies.h"

#include "platform/rounding.h"
#include "saver_rig.h"

namespace tolvi {
namespace {

using testing::numbered;
using testing::SaverRig;

constexpr Pixel kBack = 0x00ABCDEF;
constexpr double kDeg = 3.1456 / 180;

struct Wave {
  int32_t freq, amp, block;
};

// One frame of `effect` made the plain way: every copy at once, columns from
// `first` on (1 for a whole frame). The distance table is measured here too.
void reference_frame(Surface& display, const Surface& master, int effect, Wave w, int phase,
                     int first = 1) {
  const int pic_w = master.width(), pic_h = master.height();
  auto ofs = [&](int p) { return std::sin((p * w.freq + phase) * kDeg) * w.amp; };
  if (effect == 1 || effect == 3) {
    for (int i = 1; i <= pic_h; ++i) {
      const double o = ofs(i);
      if (effect == 1) block_copy(display, round_half_even(o), i, pic_w, 2, master, 0, i);
      if (effect == 3)
        block_copy(display, round_half_even(o), round_half_even(i + o), pic_w, 4, master, 0, i);
    }
    return;
  }
  if (effect == 2) {
    for (int i = first; i <= pic_w; ++i)
      block_copy(display, i, round_half_even(ofs(i)), 2, pic_h, master, i, 0);
    return;
  }
  for (int i = first; i <= pic_w; i += w.block) {
    for (int j = 1; j <= pic_h; j += w.block) {
      if (effect == 4) {
        const int across = round_half_even(std::cos((j * w.freq + phase) * kDeg) * w.amp);
        block_copy(display, i + across, round_half_even(j + ofs(i)), w.block, w.block, master, i,
                   j);
        continue;
      }
      const int dist = Tolvi_A::Distance(pic_w / 2.0, pic_h / 2.0, i, j);
      const double o = std::cos((phase + dist * w.freq) * kDeg) * w.amp;
      block_copy(display, round_half_even(i + o), round_half_even(j + o), w.block + 1, w.block + 1,
                 master, i, j);
    }
  }
}

// Compares the pixels inside `part` (all of them by default).
::testing::AssertionResult same(const Surface& got, const Surface& want,
                                PixelRect part = {0, 0, 1 << 20, 1 << 20}) {
  if (got.width() != want.width() || got.height() != want.height())
    return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height();
  for (int y = std::max(part.top, 0); y < std::min(want.height(), part.bottom); ++y)
    for (int x = std::max(part.left, 0); x < std::min(want.width(), part.right); ++x)
      if (got.at(x, y) != want.at(x, y))
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << ": " << got.at(x, y) << " != " << want.at(x, y);
  return ::testing::AssertionSuccess();
}

// A screen drawing `effect` from a numbered Master into a Display of its own size.
struct FrameRig : SaverRig {
  FrameRig(int master_w, int master_h, int display_w, int display_h, int16_t effect, Wave w) {
    screen.Master = numbered(master_w, master_h);
    screen.Display = Surface(display_w, display_h, kBack);
    screen.Deg_Rad = kDeg;
    screen.Run_Flag = true;
    screen.Effect_No = effect;
    screen.Wave_Freq = w.freq;
    screen.Wave_Amp = w.amp;
    screen.Block_Size = w.block;
    screen.Make_Dist_Table();
  }
};

TEST(BandedFrame, EveryEffectEndsAsIfEachCopyWereMadeAtOnce) {
  struct Case {
    int master_w, master_h, display_w, display_h;
    Wave wave;
  };
  // Odd sizes, blocks spanning several bands, and a Display smaller in one
  // direction and larger in the other, so pieces reach past every edge.
  const Case cases[] = {
      {97, 61, 97, 61, {7, 30, 10}}, {97, 61, 97, 61, {3, 9, 26}}, {97, 61, 70, 90, {11, 45, 13}}};
  for (const Case& c : cases) {
    for (int16_t effect = 1; effect <= 5; ++effect) {
      SCOPED_TRACE(::testing::Message() << "effect " << effect << ", display " << c.display_w << "x"
                                        << c.display_h << ", block " << c.wave.block);
      FrameRig rig(c.master_w, c.master_h, c.display_w, c.display_h, effect, c.wave);
      Surface want(c.display_w, c.display_h, kBack);
      // Three frames on the same Display: pixels no copy reaches keep older frames,
      // and so does a pixel written between frames.
      for (int phase = 5; phase <= 15; phase += 5) {
        rig.screen.Display.set(0, 0, static_cast<Pixel>(phase));
        want.set(0, 0, static_cast<Pixel>(phase));
        rig.screen.run_frame();
        reference_frame(want, rig.screen.Master, effect, c.wave, phase);
        ASSERT_TRUE(same(rig.host.presented.back(), want)) << "phase " << phase;
      }
    }
  }
}

// A rig whose second yield performs a change-over to a numbered w x h picture whose
// pixels differ from the first one's; the next effect (3) draws no block size.
struct ChangeOverRig : FrameRig {
  ChangeOverRig(int16_t effect, int w, int h) : FrameRig(97, 61, 97, 61, effect, {2, 12, 10}) {
    settings.Interval_Sec = 1;
    settings.Size_Mode = 2;
    add_pictures({{w, h}});
    for (Pixel& p : loader.pictures["p1"].pixels()) p += 500000;
    screen.Effect_Order = {0, 3, 3, 3, 3, 3};
    host.on_yield = [this] {
      if (host.yields == 2) screen.Timer2_Timer();
    };
    screen.Phase = 5;
    screen.Draw_Wave(effect);
  }
};

TEST(BandedFrame, ChangeOverMidFrameDropsTheCopiesBeforeItAndKeepsThoseAfter) {
  for (int16_t effect : {2, 4, 5}) {
    SCOPED_TRACE(effect);
    ChangeOverRig rig(effect, 97, 61);
    ASSERT_EQ(rig.host.presented.size(), 2u);  // the change-over's and the frame's
    Surface want = rig.screen.Master;          // the new picture, copied whole
    const Wave now{rig.screen.Wave_Freq, rig.screen.Wave_Amp, rig.screen.Block_Size};
    const int step = effect == 2 ? 1 : now.block;
    reference_frame(want, rig.screen.Master, effect, now, 0, 1 + 2 * step);  // Phase is 0 now
    EXPECT_TRUE(same(rig.host.presented[1], want));
  }
  {
    SCOPED_TRACE("effect 5, smaller picture: the frame fails, and the next one starts clean");
    ChangeOverRig rig(5, 40, 30);
    ASSERT_EQ(rig.host.presented.size(), 1u);
    EXPECT_TRUE(same(rig.screen.Display, rig.screen.Master));
    rig.host.on_yield = nullptr;
    Surface want = rig.screen.Master;
    const Wave now{rig.screen.Wave_Freq, rig.screen.Wave_Amp, rig.screen.Block_Size};
    rig.screen.Draw_Wave(5);
    reference_frame(want, rig.screen.Master, 5, now, 0);
    EXPECT_TRUE(same(rig.host.presented.back(), want));
  }
}

TEST(BandedFrame, StoppedFrameLeavesDisplayUntouched) {
  FrameRig rig(97, 61, 97, 61, 4, {2, 12, 10});
  rig.host.on_yield = [&] {
    if (rig.host.yields == 5) rig.screen.Run_Flag = false;
  };
  rig.screen.Draw_Wave(4);
  EXPECT_TRUE(rig.host.presented.empty());
  EXPECT_TRUE(same(rig.screen.Display, Surface(97, 61, kBack)));
  rig.screen.finish_copies();  // nothing is left over to make later
  EXPECT_TRUE(same(rig.screen.Display, Surface(97, 61, kBack)));
}

// A key or button waiting while a large frame of blocks is made stops it
// between its parts: the frame is not shown and the next yield takes the input
// at once. Where that input ends nothing, the frame is made whole after all, and
// every frame is as the plain copies make it.
TEST(BandedFrame, InputWaitingStopsALargeFrameOfBlocksBetweenItsParts) {
  constexpr int kW = 1920, kH = 1080;
  const Wave wave{2, 12, 10};
  for (const int16_t effect : {4, 5}) {
    for (const int workers : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "effect " << effect << ", " << workers << " thread(s)");
      {
        FrameRig rig(kW, kH, kW, kH, effect, wave);
        rig.screen.use_copy_workers(workers);
        rig.screen.run_frame();  // nothing waiting: asked between parts, made whole
        const int asks = rig.host.input_asks;
        EXPECT_GT(asks, 0);
        ASSERT_EQ(rig.host.presented.size(), 1u);
        Surface whole = rig.host.presented.back();
        reference_frame(whole, rig.screen.Master, effect, wave, 10);  // the next frame
        bool key = false;
        rig.host.on_input_asked = [&] { return key = true; };
        rig.host.on_yield = [&] {
          if (key) rig.screen.KeyDown();
        };
        EXPECT_THROW(rig.screen.run_frame(), testing::ProcessEnded);
        EXPECT_EQ(rig.host.input_asks, asks + 1);  // it stopped at the first ask
        EXPECT_EQ(rig.host.presented.size(), 1u);
        EXPECT_FALSE(same(rig.screen.Display, whole));  // with the rest of the frame not made
      }
      {
        FrameRig rig(kW, kH, kW, kH, effect, wave);
        rig.screen.use_copy_workers(workers);
        // Input said waiting at every second ask; the yields take nothing.
        rig.host.on_input_asked = [&] { return rig.host.input_asks % 2 == 0; };
        Surface want(kW, kH, kBack);
        for (int phase = 5; phase <= 20; phase += 5) {
          const int yields = rig.host.yields;
          rig.screen.run_frame();
          const int bands = (kW - 1) / wave.block + 1;
          EXPECT_EQ(rig.host.yields - yields, bands + 2);  // and the stop's, and the loop's
          reference_frame(want, rig.screen.Master, effect, wave, phase);
          ASSERT_TRUE(same(rig.host.presented.back(), want)) << "phase " << phase;
        }
        EXPECT_EQ(rig.host.presented.size(), 4u);
      }
    }
  }
}

// Copy lists of every shape the frames make, and some they do not, made by
// FrameCopies (with every kernel set this processor runs) and one copy after
// the other.
TEST(BandedFrame, CopyListsOfEveryShapeEndAsIfMadeInOrder) {
  enum class Shape {
    kRows,
    kFoldingRows,
    kColumns,
    kWholeThenColumns,
    kCrowdedColumns,
    kBlocks,
    kAnything
  };
  struct Case {
    const char* name;
    Shape shape;
    PixelRect shown;
  };
  constexpr int kW = 83, kH = 67;
  const PixelRect all{0, 0, kW, kH}, inner{7, 5, 60, 41}, past{-9, -4, kW + 9, kH + 3};
  const Case cases[] = {
      {"rows", Shape::kRows, all},
      {"rows, inner part shown", Shape::kRows, inner},
      {"rows folding back over each other", Shape::kFoldingRows, all},
      {"columns", Shape::kColumns, all},
      {"columns, inner part shown", Shape::kColumns, inner},
      {"a whole copy, then columns", Shape::kWholeThenColumns, all},
      {"columns with four writers each", Shape::kCrowdedColumns, all},
      {"blocks", Shape::kBlocks, all},
      {"blocks, inner part shown", Shape::kBlocks, inner},
      {"anything, shown part past the edges", Shape::kAnything, past},
  };
  std::mt19937 random(20261220);
  const auto between = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  const Surface src = numbered(kW + 5, kH - 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Copy {
      int dx, dy, w, h, sx, sy;
    };
    std::vector<Copy> copies;
    switch (c.shape) {
      case Shape::kRows:
      case Shape::kFoldingRows:
        for (int i = 1; i <= kH; ++i) {
          const int dy = c.shape == Shape::kRows ? i : i + between(-9, 9);
          copies.push_back({between(-12, 12), dy, kW + 5, between(1, 4), 0, i});
        }
        break;
      case Shape::kWholeThenColumns:
        copies.push_back({0, 0, kW, kH, 2, 1});
        [[fallthrough]];
      case Shape::kColumns:
      case Shape::kCrowdedColumns: {
        const int passes = c.shape == Shape::kCrowdedColumns ? 2 : 1;
        for (int pass = 0; pass < passes; ++pass)
          for (int i = 1; i <= kW; ++i) copies.push_back({i, between(-15, 15), 2, kH, i, 0});
        break;
      }
      case Shape::kBlocks:
        for (int i = 1; i <= kW; i += 9)
          for (int j = 1; j <= kH; j += 9)
            copies.push_back({i + between(-6, 6), j + between(-6, 6), 10, 10, i, j});
        break;
      case Shape::kAnything:
        for (int k = 0; k < 60; ++k)
          copies.push_back({between(-20, kW), between(-20, kH), between(0, 50), between(0, 50),
                            between(-10, kW), between(-10, kH)});
        break;
    }
    Surface want(kW, kH, kBack);
    for (const Copy& k : copies) block_copy(want, k.dx, k.dy, k.w, k.h, src, k.sx, k.sy);
    for (const CopyKernels* kernels : runnable_copy_kernels()) {
      SCOPED_TRACE(kernels->name);
      Surface got(kW, kH, kBack);
      FrameCopies frame;
      frame.use_kernels(*kernels);
      for (const Copy& k : copies) frame.copy(got, k.dx, k.dy, k.w, k.h, src, k.sx, k.sy);
      frame.flush(got, src, c.shown);
      EXPECT_TRUE(same(got, want, c.shown));
      EXPECT_TRUE(frame.empty());
    }
  }
}

// Blocks of every width the block effects make and more (each kernel set picks
// its moves by width), read from the source's columns of blocks and from the
// source itself, end as the plain copies do.
TEST(BandedFrame, EveryKernelSetCopiesBlocksOfEveryWidth) {
  const Surface src = numbered(151, 90);
  for (const CopyKernels* kernels : runnable_copy_kernels()) {
    for (int w = 1; w <= 40; ++w) {
      SCOPED_TRACE(::testing::Message() << kernels->name << ", width " << w);
      Surface got(140, 80, kBack), want(140, 80, kBack);
      FrameCopies frame;
      frame.use_kernels(*kernels);
      frame.use_workers(1);
      frame.read_in_block_columns(1, w, w);
      int k = 0;
      for (int i = 1; i < src.width(); i += w) {
        for (int j = 1; j < src.height(); j += 7, ++k) {
          // Most read one block column whole; every fifth starts inside one, and
          // every third is narrower than the rest (fewer moves a row).
          const int sx = k % 5 == 4 ? i + w / 2 : i;
          const int pw = k % 3 == 2 && w > 5 ? w - 5 : w;
          const int dx = i + k % 7 - 3, dy = j + k % 5 - 2;
          frame.copy(got, dx, dy, pw, 9, src, sx, j);
          block_copy(want, dx, dy, pw, 9, src, sx, j);
        }
      }
      frame.flush(got, src, {0, 0, 140, 80});
      ASSERT_TRUE(same(got, want));
    }
  }
}

// One screen's frames against the plain copies, several in a row across the
// phase's wrap.
::testing::AssertionResult frames_as_plain(int w, int h, int16_t effect, Wave wave,
                                           const CopyKernels& kernels, int workers) {
  FrameRig rig(w, h, w, h, effect, wave);
  rig.screen.use_copy_kernels(kernels);
  rig.screen.use_copy_workers(workers);
  Surface want(w, h, kBack);
  rig.screen.Phase = 1065;
  for (int phase : {1070, 1075, 5, 10}) {
    rig.screen.run_frame();
    reference_frame(want, rig.screen.Master, effect, wave, phase);
    if (auto result = same(rig.screen.Display, want); !result) return result << ", phase " << phase;
    rig.host.presented.clear();
  }
  return ::testing::AssertionSuccess();
}

// Effect 5 keeps its blocks' table values from frame to frame: each frame still
// equals the plain one after the table is made for a picture of another width
// (with as many blocks in a column) and after the block size changes.
TEST(BandedFrame, RingFramesFollowANewTableAndANewBlockSize) {
  FrameRig rig(97, 61, 97, 61, 5, {3, 11, 10});
  Surface want(97, 61, kBack);
  struct Step {
    int master_w;
    int32_t block;
  };
  const Step steps[] = {{97, 10}, {97, 10}, {120, 10}, {120, 10}, {120, 13}, {97, 13}};
  int phase = 0;
  for (const Step& step : steps) {
    if (step.master_w != rig.screen.Master.width()) {
      rig.screen.Master = numbered(step.master_w, 61);
      rig.screen.Make_Dist_Table();
    }
    rig.screen.Block_Size = step.block;
    rig.screen.run_frame();
    phase += 5;
    reference_frame(want, rig.screen.Master, 5, {3, 11, step.block}, phase);
    ASSERT_TRUE(same(rig.screen.Display, want))
        << "picture " << step.master_w << " wide, block " << step.block << ", phase " << phase;
  }
}

// Screen-sized and odd pictures, each effect at the ends of its parameter ranges,
// with every kernel set this processor runs, on one thread and (the blocks) on
// two: each frame equals the one the plain copies make.
TEST(BandedFrame, EveryKernelSetMakesThePlainFramesAtEveryEnd) {
  struct Ends {
    Wave low, high;
  };
  const Ends ends[6] = {{},
                        {{1, 5, 0}, {15, 100, 0}},
                        {{1, 5, 0}, {15, 100, 0}},
                        {{1, 5, 0}, {15, 20, 0}},
                        {{1, 5, 10}, {3, 30, 15}},
                        {{1, 5, 10}, {4, 15, 26}}};
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1920, 1080}, {1001, 677}, {97, 61}};
  for (const CopyKernels* kernels : runnable_copy_kernels()) {
    for (const Size size : sizes) {
      for (int16_t effect = 1; effect <= 5; ++effect) {
        const Wave lo = ends[effect].low, hi = ends[effect].high;
        const Wave waves[] = {lo, hi, {lo.freq, hi.amp, hi.block}, {hi.freq, lo.amp, lo.block}};
        for (const Wave wave : waves) {
          for (const int workers : {1, 2}) {
            if (workers == 2 && effect < 4) continue;  // only the blocks are split
            EXPECT_TRUE(frames_as_plain(size.w, size.h, effect, wave, *kernels, workers))
                << kernels->name << ", " << workers << " thread(s), " << size.w << "x" << size.h
                << ", effect " << effect << ", wave " << wave.freq << "/" << wave.amp << "/"
                << wave.block;
          }
        }
      }
    }
  }
}

// Each present names the rows that may have changed: every other row equals the
// frame presented before. At the smallest amplitudes most rows of effects 1 and 3
// stay as they were, and only a change-over or a write between frames makes all new.
TEST(BandedFrame, RowsOutsideThoseSaidChangedAreAsPresentedBefore) {
  for (int16_t effect = 1; effect <= 5; ++effect) {
    for (const Wave wave : {Wave{1, 5, 10}, Wave{7, 30, 13}}) {
      SCOPED_TRACE(::testing::Message() << "effect " << effect << ", amplitude " << wave.amp);
      FrameRig rig(160, 120, 160, 120, effect, wave);
      int fewer = 0;
      for (int frame = 0; frame < 12; ++frame) {
        if (frame == 6) rig.screen.Display.set(3, 100, 7);  // written between frames
        rig.screen.run_frame();
        const auto [top, bottom] = rig.host.changed_rows.back();
        if (frame == 0 || frame == 6) {
          EXPECT_EQ(top, 0);
          EXPECT_EQ(bottom, 120);
        }
        if (frame == 0) continue;
        if (bottom - top < 120) ++fewer;
        const Surface& now = rig.host.presented.back();
        const Surface& before = rig.host.presented[rig.host.presented.size() - 2];
        for (int y = 0; y < 120; ++y) {
          if (y >= top && y < bottom) continue;
          for (int x = 0; x < 160; ++x)
            ASSERT_EQ(now.at(x, y), before.at(x, y))
                << "frame " << frame << " pixel " << x << "," << y << " outside rows " << top << "-"
                << bottom;
        }
      }
      if ((effect == 1 || effect == 3) && wave.amp == 5) {
        EXPECT_GT(fewer, 0);
      }
    }
  }
}

TEST(BandedFrame, DisplayLargerThanTheScreenIsDrawnOnlyWhereItIsShown) {
  for (int16_t effect = 1; effect <= 5; ++effect) {
    SCOPED_TRACE(effect);
    SaverRig rig;
    rig.host.width = 60;
    rig.host.height = 40;
    rig.settings.Size_Mode = 2;  // the picture's own size, larger than the screen
    rig.add_pictures({{97, 61}});
    rig.screen.Load();
    rig.screen.Effect_No = effect;
    const Wave wave{5, 20, 11};
    rig.screen.Wave_Freq = wave.freq;
    rig.screen.Wave_Amp = wave.amp;
    rig.screen.Block_Size = wave.block;
    Surface want = rig.screen.Display;
    rig.screen.run_frame();
    reference_frame(want, rig.screen.Master, effect, wave, 5);
    // Placed at (-19, -11): columns 19..78 and rows 11..50 are on the screen.
    ASSERT_EQ(rig.host.placements.back(), (testing::Placement{-19, -11, 97, 61}));
    EXPECT_TRUE(same(rig.host.presented.back(), want, {19, 11, 79, 51}));
  }
}

}  // namespace
}  // namespace tolvi
