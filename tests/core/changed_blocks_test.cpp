// Frames of blocks made again only where they changed since the frame before,
// against the same copies made whole, one after the other, frame after frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "saver/frame_copies.h"
#include "saver_rig.h"

namespace tolvi {
namespace {

using testing::numbered;

constexpr Pixel kBack = 0x00123456;
constexpr int kW = 150, kH = 100;
constexpr int kStep = 9, kSize = 10;  // neighbours overlap by a pixel, as the rings' blocks do

struct Block {
  int dx, dy, sx, sy;
};

// The blocks of a frame: a grid, each block moved by the wave of its row and
// column at `phase` (so most move only now and then), then by `nudge`.
std::vector<Block> grid(int phase, const std::function<void(int, Block&)>& nudge = {}) {
  std::vector<Block> blocks;
  for (int i = 1; i <= kW; i += kStep) {
    for (int j = 1; j <= kH; j += kStep) {
      const int k = static_cast<int>(blocks.size());
      const int wave = ((i + 2 * j + phase) / 40) % 3 - 1;
      blocks.push_back({i + wave, j - wave, i, j});
      if (nudge) nudge(k, blocks.back());
    }
  }
  return blocks;
}

// One frame: what happens to the surfaces before it, its blocks, the part shown.
struct Frame {
  using Before = std::function<void(Surface& dst, Surface& want, Surface& src)>;
  Frame(std::vector<Block> blocks, PixelRect shown = {0, 0, kW, kH}, Before before = {})
      : blocks(std::move(blocks)), shown(shown), before(std::move(before)) {}
  std::vector<Block> blocks;
  PixelRect shown;
  Before before;
};

struct Case {
  const char* name;
  std::vector<Frame> frames;
  bool fewer_rows;  // some frame after the first names fewer rows changed (else either)
};

std::vector<Case> cases() {
  const auto move_one = [](int which, int x, int y) {
    return [=](int k, Block& b) {
      if (k == which) b.dx += x, b.dy += y;
    };
  };
  // Block 30 laid over block 29 (its neighbour above), then moved off it: the
  // pixels of 29 it covered must come back, though 29 did not move.
  const auto over = [](int k, Block& b) {
    if (k == 30) b.dy -= 6;
  };
  const PixelRect inner{11, 7, 120, 83};
  std::vector<Block> one_fewer = grid(0);
  one_fewer.pop_back();
  return {
      {"a few blocks move now and then", {{grid(0)}, {grid(5)}, {grid(10)}, {grid(40)}}, false},
      {"one block moves and back",
       {{grid(0)}, {grid(0, move_one(40, 3, 2))}, {grid(0)}, {grid(0)}},
       true},
      {"a later block moves off an earlier one",
       {{grid(0, over)}, {grid(0)}, {grid(0, over)}},
       true},
      {"a block goes far, leaving its place to the frame before",
       {{grid(0)}, {grid(0, move_one(12, 40, 30))}, {grid(0)}},
       true},
      {"the destination written between frames",
       {{grid(0)},
        {grid(0),
         {0, 0, kW, kH},
         [](Surface& dst, Surface& want, Surface&) {
           dst.set(50, 50, 7);
           want.set(50, 50, 7);
         }}},
       false},
      {"the source written between frames",
       {{grid(0)},
        {grid(0), {0, 0, kW, kH}, [](Surface&, Surface&, Surface& src) { src.set(55, 45, 9); }}},
       false},
      {"the part shown changes",
       {{grid(0), inner}, {grid(0), {0, 0, kW, kH}}, {grid(5), inner}},
       false},
      // A frame changed all over is followed by a few made whole, uncompared.
      {"one block fewer, then all again",
       {{grid(0)}, {one_fewer}, {grid(0)}, {grid(0)}, {grid(0)}, {grid(0)}, {grid(0)}},
       true},
  };
}

TEST(ChangedBlocks, FramesMadeOnlyWhereTheyChangedEqualWholeFrames) {
  for (const CopyKernels* kernels : runnable_copy_kernels()) {
    for (const int workers : {1, 2}) {
      for (const Case& c : cases()) {
        SCOPED_TRACE(::testing::Message()
                     << kernels->name << ", " << workers << " thread(s), " << c.name);
        Surface src = numbered(kW + 5, kH + 5);
        Surface got(kW, kH, kBack), want(kW, kH, kBack);
        FrameCopies copies;
        copies.use_kernels(*kernels);
        copies.use_workers(workers);
        bool fewer = false;
        for (std::size_t f = 0; f < c.frames.size(); ++f) {
          const Frame& frame = c.frames[f];
          if (frame.before) frame.before(got, want, src);
          const Surface last = got;
          copies.read_in_block_columns(1, kStep, kSize);
          for (const Block& b : frame.blocks) {
            const FrameCopies::BlockCopy one[] = {{b.dx, b.dy, b.sx, b.sy}};
            copies.copy_blocks(got, one, kSize, kSize, src);
            block_copy(want, b.dx, b.dy, kSize, kSize, src, b.sx, b.sy);
          }
          const PixelRect changed = copies.flush(got, src, frame.shown);
          const PixelRect& shown = frame.shown;
          for (int y = shown.top; y < shown.bottom; ++y) {
            const bool said = y >= changed.top && y < changed.bottom;
            for (int x = shown.left; x < shown.right; ++x) {
              ASSERT_EQ(got.at(x, y), want.at(x, y)) << "frame " << f << " at " << x << "," << y;
              if (!said) {
                ASSERT_EQ(got.at(x, y), last.at(x, y)) << "frame " << f << " row " << y;
              }
            }
          }
          // Outside the part shown, nothing else is promised: the plain copies
          // are taken as having left it as the made ones did.
          for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
              if (x < shown.left || x >= shown.right || y < shown.top || y >= shown.bottom) {
                want.set(x, y, got.at(x, y));
              }
          if (f > 0 && changed.height() < kH) fewer = true;
        }
        if (c.fewer_rows) {
          EXPECT_TRUE(fewer);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tolvi
