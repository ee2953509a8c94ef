// Frames made straight into memory a host lends, which holds an older frame:
// the pixels no copy reaches must come from the frame before wherever that
// memory is stale, and nowhere else may anything be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "saver/frame_copies.h"
#include "saver/lent_frame.h"
#include "saver_rig.h"

namespace tolvi {
namespace {

using testing::numbered;
using testing::Placement;
using testing::SaverRig;
using testing::ScriptedHost;

constexpr Pixel kBack = 0x00ABCDEF;
constexpr Pixel kJunk = 0x00F00F00;

// Memory of w x h pixels holding a Display at (left, top) of it.
struct Plane {
  int w, h, left, top;
  std::vector<Pixel> pixels;
  Plane(int w_, int h_, int left_, int top_, Pixel fill)
      : w(w_), h(h_), left(left_), top(top_), pixels(static_cast<std::size_t>(w_) * h_, fill) {}
  Pixel* origin() { return lent_origin(pixels.data(), w, left, top); }
  bool holds(int x, int y) const {
    return x + left >= 0 && x + left < w && y + top >= 0 && y + top < h;
  }
  Pixel& at(int x, int y) { return pixels[static_cast<std::size_t>(y + top) * w + x + left]; }
  // Display's part inside it, in Display's coordinates.
  PixelRect area(int display_w, int display_h) const {
    return {std::max(0, -left), std::max(0, -top), std::min(display_w, w - left),
            std::min(display_h, h - top)};
  }
};

struct Copy {
  int dx, dy, w, h, sx, sy;
};

enum class Shape { kRows, kColumns, kWholeThenColumns, kBlocks, kCrowded, kNone };

std::vector<Copy> copies_of(Shape shape, int w, int h, std::mt19937& random) {
  const auto between = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  std::vector<Copy> copies;
  switch (shape) {
    case Shape::kRows:
      for (int i = 1; i <= h; ++i)
        copies.push_back({between(-9, 9), i, w + 5, between(1, 4), 0, i});
      break;
    case Shape::kWholeThenColumns:
      copies.push_back({0, 0, w, h, 2, 1});
      [[fallthrough]];
    case Shape::kColumns:
      for (int i = 1; i <= w; ++i) copies.push_back({i, between(-12, 12), 2, h, i, 0});
      break;
    case Shape::kBlocks:
      for (int i = 1; i <= w; i += 9)
        for (int j = 1; j <= h; j += 9)
          copies.push_back({i + between(-5, 5), j + between(-5, 5), 10, 10, i, j});
      break;
    case Shape::kCrowded:  // too many writers a row for the rows' way
      for (int k = 0; k < 600; ++k)
        copies.push_back({between(-20, w), between(-20, h), between(0, 90), between(0, 40),
                          between(-10, w), between(-10, h)});
      break;
    case Shape::kNone:
      break;
  }
  return copies;
}

// Every copy list shape, into lent memory stale in some rows, against the frame
// before with each copy made in order; and the same copies again into a second
// buffer, where the rows then left as they were (no work at all for the rows'
// way) must still be carried.
TEST(LentFrame, CopyListsOfEveryShapeEndAsIfMadeInOrderOverTheFrameBefore) {
  constexpr int kW = 83, kH = 67;
  struct Case {
    const char* name;
    Shape shape;
    PixelRect shown;
    int stale_top, stale_bottom;
  };
  const PixelRect all{0, 0, kW, kH}, inner{7, 5, 60, 41};
  const Case cases[] = {
      {"rows", Shape::kRows, all, 0, kH},
      {"rows, some stale, inner part shown", Shape::kRows, inner, 10, 30},
      {"columns", Shape::kColumns, all, 0, kH},
      {"columns, some stale", Shape::kColumns, all, 20, 50},
      {"a whole copy, then columns", Shape::kWholeThenColumns, inner, 0, kH},
      {"blocks", Shape::kBlocks, all, 0, kH},
      {"blocks, some stale, inner part shown", Shape::kBlocks, inner, 3, 44},
      {"crowded", Shape::kCrowded, all, 0, kH},
      {"no copies", Shape::kNone, all, 5, 40},
  };
  std::mt19937 random(20261221);
  const Surface src = numbered(kW + 5, kH - 3);
  const Surface dst(kW, kH);  // Display, never written
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Copy> copies = copies_of(c.shape, kW, kH, random);
    // The frame before, with distinct pixels, and this one made the plain way.
    Surface before(kW, kH);
    for (Pixel& p : before.pixels()) p = static_cast<Pixel>(random() & 0xFFFFFF);
    Surface want = before;
    for (const Copy& k : copies) block_copy(want, k.dx, k.dy, k.w, k.h, src, k.sx, k.sy);
    for (const CopyKernels* kernels : runnable_copy_kernels()) {
      SCOPED_TRACE(kernels->name);
      // Display reaches past the lent buffer's left and top; the frame before lies
      // whole in a buffer with rows of another length.
      Plane last(kW + 7, kH + 2, 2, 1, kJunk);
      Plane to(kW + 10, kH + 8, -4, 3, kJunk);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          last.at(x, y) = before.at(x, y);
          const bool stale = y >= c.stale_top && y < c.stale_bottom;
          if (to.holds(x, y) && !stale) to.at(x, y) = before.at(x, y);
        }
      FrameCopies frame;
      frame.use_kernels(*kernels);
      frame.use_workers(1);
      PixelRect shown = c.shown;
      for (int pass = 0; pass < 2; ++pass) {
        const PixelRect area = to.area(kW, kH);
        const PixelRect made{std::max(area.left, shown.left), std::max(area.top, shown.top),
                             std::min(area.right, shown.right),
                             std::min(area.bottom, shown.bottom)};
        const std::vector<Pixel> untouched = to.pixels;
        for (const Copy& k : copies) frame.copy(dst, k.dx, k.dy, k.w, k.h, src, k.sx, k.sy);
        const LentFrame lent{to.origin(), to.w,        last.origin(), last.w,
                             area,        c.stale_top, c.stale_bottom};
        const std::optional<PixelRect> changed = frame.flush(lent, dst, src, shown);
        ASSERT_TRUE(changed.has_value());
        EXPECT_TRUE(frame.empty());
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) {
            if (!to.holds(x, y)) continue;
            const bool inside =
                x >= made.left && x < made.right && y >= made.top && y < made.bottom;
            const Pixel expected =
                inside ? want.at(x, y)
                       : untouched[static_cast<std::size_t>(y + to.top) * to.w + x + to.left];
            ASSERT_EQ(to.at(x, y), expected) << "pass " << pass << ", pixel " << x << "," << y;
            const bool said = !changed->empty() && y >= changed->top && y < changed->bottom;
            if (inside && !said) {
              ASSERT_EQ(want.at(x, y), last.at(x, y)) << "row " << y << " changed unsaid";
            }
          }
        // The same copies again, where this frame was made: the frame just made
        // is the one before, and the other buffer holds it only outside the stale
        // rows. It ends as the same frame.
        std::swap(to, last);
        shown = made;
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x)
            if (to.holds(x, y))
              to.at(x, y) = y >= c.stale_top && y < c.stale_bottom ? kJunk : want.at(x, y);
      }
    }
  }
}

// The block effects' copies (told by read_in_block_columns) go into lent memory
// only where it holds the frame before in the part made: there the blocks alone
// make the frame, and only those that changed need making while the frame before
// came from the blocks before; elsewhere nothing is written to it and the copies
// stay for Display.
TEST(LentFrame, BlocksGoOnlyIntoMemoryHoldingTheFrameBefore) {
  constexpr int kW = 80, kH = 60;
  const Surface src = numbered(kW, kH);
  const PixelRect all{0, 0, kW, kH};
  Surface dst(kW, kH, kBack);
  // Blocks of 10 over the frame, the one at `moved` (if any) pushed 3 to the right.
  const auto blocks = [&](int moved, int shift) {
    std::vector<Copy> copies;
    for (int i = 1, k = 0; i < kW; i += 10)
      for (int j = 1; j < kH; j += 10, ++k)
        copies.push_back({i + (k == moved ? 3 : 0) + shift, j + 2, 10, 10, i, j});
    return copies;
  };
  const auto record = [&](FrameCopies& frame, const std::vector<Copy>& copies) {
    frame.read_in_block_columns(1, 10, 10);
    for (const Copy& k : copies) frame.copy(dst, k.dx, k.dy, k.w, k.h, src, k.sx, k.sy);
  };
  const auto made_over = [&](Surface before, const std::vector<Copy>& copies) {
    for (const Copy& k : copies) block_copy(before, k.dx, k.dy, k.w, k.h, src, k.sx, k.sy);
    return before;
  };
  const auto lent_into = [&](std::vector<Pixel>& memory, int stale_top, int stale_bottom) {
    return LentFrame{memory.data(), kW, memory.data(), kW, all, stale_top, stale_bottom};
  };
  FrameCopies frame;
  frame.use_workers(1);
  // The first frame in Display, and a buffer it went into.
  record(frame, blocks(-1, 0));
  frame.flush(dst, src, all);
  Surface shown = dst;
  const auto pixels_of = [](const Surface& surface) {
    return std::vector<Pixel>(surface.pixels().begin(), surface.pixels().end());
  };
  std::vector<Pixel> memory = pixels_of(shown);

  // Stale in the part made: untouched, the copies left for Display.
  record(frame, blocks(4, 0));
  std::vector<Pixel> stale = memory;
  EXPECT_FALSE(frame.flush(lent_into(stale, 20, 30), dst, src, all).has_value());
  EXPECT_EQ(stale, memory);
  frame.discard();
  // Stale only in rows not shown: made there.
  record(frame, blocks(4, 0));
  std::vector<Pixel> half = memory;
  ASSERT_TRUE(frame.flush(lent_into(half, 40, kH), dst, src, {0, 0, kW, 40}).has_value());
  const Surface want_half = made_over(shown, blocks(4, 0));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      ASSERT_EQ(half[y * kW + x], y < 40 ? want_half.at(x, y) : memory[y * kW + x])
          << x << "," << y;

  // Each frame over the one before, in the memory holding it: one block moved
  // (only its tiles made again), then the same, then Display written meanwhile,
  // with what it then shows in the memory (made whole).
  struct Step {
    const char* name;
    int moved, shift;
    bool display_written;
  };
  const Step steps[] = {{"one block moved", 9, 0, false},
                        {"the same blocks", 9, 0, false},
                        {"another block moved", 2, 0, false},
                        {"Display written meanwhile", 2, 0, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.display_written) {
      for (int y = 0; y < kH; ++y) dst.set(y, y, kJunk);
      shown = dst;
      memory = pixels_of(shown);
    }
    record(frame, blocks(step.moved, step.shift));
    const std::optional<PixelRect> changed = frame.flush(lent_into(memory, 0, 0), dst, src, all);
    ASSERT_TRUE(changed.has_value());
    const Surface want = made_over(shown, blocks(step.moved, step.shift));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        ASSERT_EQ(memory[y * kW + x], want.at(x, y)) << x << "," << y;
        const bool said = !changed->empty() && y >= changed->top && y < changed->bottom;
        if (!said) {
          ASSERT_EQ(want.at(x, y), shown.at(x, y)) << "row " << y << " changed unsaid";
        }
      }
    shown = want;
  }
  // Display, which none of those went into, gets the next frame over its own.
  const Surface before = dst;
  record(frame, blocks(5, 0));
  frame.flush(dst, src, all);
  const Surface want = made_over(before, blocks(5, 0));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(dst.at(x, y), want.at(x, y)) << x << "," << y;
}

// A host lending buffers of the screen's size, `count` of them, which it gets
// back at random moments, as a display server does: never the one on the
// screen, or with `newest_back` that one too now and then, at once, as one that
// copies the pixels out at the commit does. It refuses a loan now and then, so
// frames go through Display too, and after a resize keeps the buffer with the
// newest frame, of the old size, until a frame of the new size is on the screen.
class LendingHost : public ScriptedHost {
 public:
  struct Buffer {
    int w = 0, h = 0;
    std::vector<Pixel> pixels;
    uint64_t frame = 0;  // the serial of the frame it holds, 0 for none
    bool held = false;
    Placement place{};
  };
  LendingHost(int count, bool newest_back, unsigned seed)
      : count_(count), newest_back_(newest_back), random_(seed) {}

  int lent_frames = 0, catch_ups = 0;
  // The screen's pixels of the frame presented last, Display's part, and where it lay.
  Surface shown;
  Placement shown_at{};

  bool lend_frame(const Surface& display, LentFrame& frame) override {
    follow_size();
    if (newest_ < 0 || std::uniform_int_distribution<int>(0, 9)(random_) == 0) return false;
    const Placement place = placements.back();
    if (!(buffers_[newest_].place == place)) return false;
    lent_ = free_buffer();
    Buffer& to = buffers_[lent_];
    frame.to = lent_origin(to.pixels.data(), width, place.left, place.top);
    frame.to_stride = width;
    frame.last = lent_origin(buffers_[newest_].pixels.data(), width, place.left, place.top);
    frame.last_stride = width;
    frame.area = {std::max(0, -place.left), std::max(0, -place.top),
                  std::min(display.width(), width - place.left),
                  std::min(display.height(), height - place.top)};
    const auto [top, bottom] = stale_since(to);
    frame.stale_top = top;
    frame.stale_bottom = bottom;
    return true;
  }
  void present_lent(const Surface& display, int top, int bottom) override {
    ++lent_frames;
    commit(lent_, display, top, bottom);
  }
  void present_rows(const Surface& display, int top, int bottom) override {
    ScriptedHost::present_rows(display, top, bottom);
    follow_size();
    const int index = free_buffer();
    Buffer& to = buffers_[index];
    const Placement place = placements.back();
    for (int y = 0; y < display.height(); ++y)
      for (int x = 0; x < display.width(); ++x)
        if (on_screen(to, place, x, y)) pixel(to, place, x, y) = display.at(x, y);
    commit(index, display, top, bottom);
  }
  void catch_up(Surface& display) override {
    ++catch_ups;
    Buffer& from = newest_ >= 0 ? buffers_[newest_] : retired_;
    for (int y = 0; y < display.height(); ++y)
      for (int x = 0; x < display.width(); ++x)
        if (on_screen(from, from.place, x, y)) display.set(x, y, pixel(from, from.place, x, y));
  }

 private:
  static bool on_screen(const Buffer& b, const Placement& place, int x, int y) {
    return x + place.left >= 0 && x + place.left < b.w && y + place.top >= 0 && y + place.top < b.h;
  }
  static Pixel& pixel(Buffer& b, const Placement& place, int x, int y) {
    return b.pixels[static_cast<std::size_t>(y + place.top) * b.w + x + place.left];
  }
  // Buffers of another size go; the one with the newest frame stays aside.
  void follow_size() {
    if (newest_ < 0 || (buffers_[newest_].w == width && buffers_[newest_].h == height)) return;
    retired_ = buffers_[newest_];
    buffers_.clear();
    newest_ = -1;
  }
  // One not held; when every one is, the one with the oldest frame makes way
  // for a new one, holding nothing.
  int free_buffer() {
    std::vector<int> free;
    for (int i = 0; i < static_cast<int>(buffers_.size()); ++i)
      if (!buffers_[i].held) free.push_back(i);
    if (!free.empty())
      return free[std::uniform_int_distribution<std::size_t>(0, free.size() - 1)(random_)];
    const Buffer fresh{width, height,
                       std::vector<Pixel>(static_cast<std::size_t>(width) * height, kJunk)};
    if (static_cast<int>(buffers_.size()) < count_) {
      buffers_.push_back(fresh);
      return static_cast<int>(buffers_.size()) - 1;
    }
    int oldest = 0;
    for (int i = 0; i < static_cast<int>(buffers_.size()); ++i)
      if (i != newest_ && (oldest == newest_ || buffers_[i].frame < buffers_[oldest].frame))
        oldest = i;
    if (oldest == newest_) return oldest;  // one buffer only: given back at once
    buffers_[oldest] = fresh;
    return oldest;
  }
  // The rows of Display changed since the frame `b` holds (all when it holds none).
  std::pair<int, int> stale_since(const Buffer& b) const {
    if (b.frame == 0 || !(b.place == placements.back())) return {0, 1 << 20};
    int top = 1 << 20, bottom = -1;
    for (uint64_t f = b.frame + 1; f < changes_.size(); ++f) {
      top = std::min(top, changes_[f].first);
      bottom = std::max(bottom, changes_[f].second);
    }
    return {top, bottom};
  }
  void commit(int index, const Surface& display, int top, int bottom) {
    Buffer& b = buffers_[index];
    const Placement place = placements.back();
    const bool moved = shown.width() != display.width() || shown.height() != display.height() ||
                       !(shown_at == place) || newest_ < 0;
    changes_.push_back(moved ? std::pair{0, 1 << 20} : std::pair{top, bottom});
    b.frame = changes_.size() - 1;
    b.place = place;
    b.held = true;
    newest_ = index;
    retired_ = {};
    for (int i = 0; i < static_cast<int>(buffers_.size()); ++i)
      if (i != newest_ && std::uniform_int_distribution<int>(0, 2)(random_) != 0)
        buffers_[i].held = false;
    if (count_ == 1 || (newest_back_ && std::uniform_int_distribution<int>(0, 3)(random_) != 0))
      b.held = false;
    shown = Surface(display.width(), display.height(), kJunk);
    shown_at = place;
    for (int y = 0; y < display.height(); ++y)
      for (int x = 0; x < display.width(); ++x)
        if (on_screen(b, place, x, y)) shown.set(x, y, pixel(b, place, x, y));
  }

  int count_;
  bool newest_back_;
  std::mt19937 random_;
  std::vector<Buffer> buffers_;
  Buffer retired_;
  std::vector<std::pair<int, int>> changes_{{0, 0}};  // of frame serial s at s
  int newest_ = -1;
  int lent_ = -1;
};

// A saver over the plain host and one over a lending host, side by side, both
// over a 60 x 40 screen and pictures larger, smaller and as large, each at its
// own size, changing every second.
struct TwinRigs {
  Settings settings, settings_lent;
  ScriptedHost host;
  LendingHost lending;
  MemoryLoader loader, loader_lent;
  testing::SteppingClock clock, clock_lent;
  Random random{clock}, random_lent{clock_lent};
  Tolvi_A screen{settings, host, loader, random, true};
  Tolvi_A lent{settings_lent, lending, loader_lent, random_lent, true};

  TwinRigs(int count, bool newest_back, unsigned seed) : lending(count, newest_back, seed) {
    set_up(settings, loader, host, random);
    set_up(settings_lent, loader_lent, lending, random_lent);
  }
  static void set_up(Settings& s, MemoryLoader& loader, ScriptedHost& host, Random& random) {
    host.width = 60;
    host.height = 40;
    s.Size_Mode = 2;
    s.Interval_Sec = 1;
    testing::add_pictures(s, loader, random, {{97, 61}, {41, 29}, {60, 40}});
  }
  void resize(int width, int height) {
    host.width = lending.width = width;
    host.height = lending.height = height;
    screen.Screen_Resized();
    lent.Screen_Resized();
  }
};

// Random frame sequences of every effect, with change-overs and resizes, on one
// to three buffers given back out of turn, the newest among them or not: every
// frame on the screen is the plain one. Block frames are made in the buffer
// wherever it holds the frame before.
TEST(LentFrame, EveryFrameOnTheScreenIsThePlainOne) {
  for (int count = 1; count <= 3; ++count) {
    for (bool newest_back : {false, true}) {
      if (count == 1 && newest_back) continue;  // one buffer always comes back at once
      for (unsigned seed : {1u, 2u}) {
        SCOPED_TRACE(::testing::Message()
                     << count << " buffer(s), newest back " << newest_back << ", seed " << seed);
        TwinRigs rigs(count, newest_back, seed);
        rigs.screen.Load();
        rigs.lent.Load();
        int lent_blocks = 0;
        for (int frame = 0; frame < 60; ++frame) {
          if (frame % 8 == 7) {
            rigs.screen.Timer2_Timer();  // a change-over: the next picture, the next effect
            rigs.lent.Timer2_Timer();
          }
          if (frame == 29) rigs.resize(52, 44);
          if (frame == 33) rigs.resize(60, 40);
          const int lent_before = rigs.lending.lent_frames;
          rigs.screen.run_frame();
          rigs.lent.run_frame();
          const int effect = rigs.screen.Effect_No;
          if (effect >= 4 && rigs.lending.lent_frames > lent_before) ++lent_blocks;
          const Surface& want = rigs.host.presented.back();
          const Placement at = rigs.host.presented_at.back();
          ASSERT_TRUE(rigs.lending.shown_at == at) << "frame " << frame;
          const int w = rigs.host.width, h = rigs.host.height;
          for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x) {
              if (x + at.left < 0 || x + at.left >= w || y + at.top < 0 || y + at.top >= h)
                continue;
              ASSERT_EQ(rigs.lending.shown.at(x, y), want.at(x, y))
                  << "frame " << frame << " (effect " << effect << "), pixel " << x << "," << y;
            }
        }
        EXPECT_GT(rigs.lending.lent_frames, 25);
        EXPECT_GT(rigs.lending.catch_ups, 0);
        if (count == 1 || newest_back) {
          EXPECT_GT(lent_blocks, 4);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tolvi
