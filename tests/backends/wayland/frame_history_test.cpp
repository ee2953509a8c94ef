// The show's buffers brought up to date by what changed since the frame each
// holds: on tiny buffers, every buffer filled must equal the frame drawn whole
// over the background, and the damage must cover whatever differs from the
// buffer committed before.
#include "backends/wayland/frame_history.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tolvi::wayland {
namespace {

constexpr int kWidth = 7;
constexpr int kHeight = 6;
constexpr Pixel kUnwritten = 0xDEAD;

struct Buffer {
  std::vector<Pixel> pixels = std::vector<Pixel>(kWidth * kHeight, kUnwritten);
  uint64_t serial = 0;
};

// The buffer as it should be: the background, the frame at its place over it.
std::vector<Pixel> composite(const Surface& frame, const FramePlace& place) {
  std::vector<Pixel> out(kWidth * kHeight, place.background);
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const int bx = place.left + x, by = place.top + y;
      if (bx >= 0 && bx < kWidth && by >= 0 && by < kHeight) out[by * kWidth + bx] = frame.at(x, y);
    }
  return out;
}

// Whether `damage` covers every pixel where `before` and `after` differ.
bool damage_covers(const StalePart& damage, const std::vector<Pixel>& before,
                   const std::vector<Pixel>& after) {
  if (damage.whole) return true;
  const PixelRect& r = damage.rect;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      if (!inside && before[y * kWidth + x] != after[y * kWidth + x]) return false;
    }
  }
  return true;
}

// A show of frames on `buffers` buffers, taken in turn or, now and then, a new
// one or one out of turn; frames change some rows each, and now and then their
// place, size, background or surface.
class ShowRig {
 public:
  explicit ShowRig(unsigned seed) : random_(seed) { history_.resize(kWidth, kHeight); }

  void run(int buffers, int frames) {
    std::vector<Buffer> pool(buffers);
    std::vector<Pixel> committed(kWidth * kHeight, kUnwritten);
    uint64_t committed_serial = 0;
    for (int n = 0; n < frames; ++n) {
      next_frame();
      if (pick(5) == 0) continue;  // dropped: no buffer free
      const std::size_t at = pick(4) == 0 ? pick(buffers) : next_++ % buffers;
      if (pick(9) == 0) pool[at] = Buffer{};  // a new buffer in its place
      Buffer& buffer = pool[at];
      const StalePart damage = history_.since(committed_serial);
      history_.fill(buffer.pixels.data(), buffer.serial, frames_[current_]);
      ASSERT_EQ(buffer.serial, history_.newest());
      ASSERT_EQ(buffer.pixels, composite(frames_[current_], place_)) << "frame " << n;
      ASSERT_TRUE(damage_covers(damage, committed, buffer.pixels)) << "frame " << n;
      committed = buffer.pixels;
      committed_serial = history_.newest();
    }
  }

 private:
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  int between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(random_); }

  void next_frame() {
    int first = 0, last = 0;
    if (pick(8) == 0) {
      move_frame();
      last = frames_[current_].height();
    } else {
      first = between(0, frames_[current_].height());
      last = between(first, frames_[current_].height());
    }
    Surface& frame = frames_[current_];
    for (int y = first; y < last; ++y)
      for (int x = 0; x < frame.width(); ++x)
        if (pick(2) == 0) frame.set(x, y, static_cast<Pixel>(random_() & 0xFFFFFF));
    place_.frame = &frame;
    place_.width = frame.width();
    place_.height = frame.height();
    history_.add(place_, first, last);
  }

  // Another place, size, background or surface: any pixel may change.
  void move_frame() {
    switch (pick(4)) {
      case 0:
        place_.left = between(-3, kWidth);
        place_.top = between(-3, kHeight);
        break;
      case 1:
        frames_[current_].resize(between(1, kWidth + 2), between(1, kHeight + 2));
        break;
      case 2:
        place_.background = static_cast<Pixel>(between(1, 9));
        break;
      default:
        current_ = 1 - current_;
        break;
    }
  }

  std::mt19937 random_;
  FrameHistory history_;
  Surface frames_[2] = {Surface(4, 3, 0x111111), Surface(kWidth + 1, 2, 0x222222)};
  int current_ = 0;
  FramePlace place_{nullptr, 1, 2, 0, 0, 0x000007};
  std::size_t next_ = 0;
};

TEST(FrameHistoryTest, EveryBufferFilledShowsTheWholeFrameAndTheDamageCoversWhatDiffers) {
  for (const int buffers : {1, 2, 3}) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(testing::Message() << buffers << " buffers, seed " << seed);
      ShowRig rig(seed);
      rig.run(buffers, 60);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

class FrameHistoryRows : public testing::Test {
 protected:
  void SetUp() override { history_.resize(kWidth, kHeight); }
  void add(int first, int last) { history_.add(place_, first, last); }

  FrameHistory history_;
  Surface frame_{5, 4, 0x123456};
  FramePlace place_{&frame_, 1, 1, 5, 4, 0x000009};
};

TEST_F(FrameHistoryRows, ABufferLacksTheRowsChangedSinceItsFrameAcrossTheFrame) {
  add(0, 4);
  const uint64_t held = history_.newest();
  add(1, 2);
  add(3, 4);
  EXPECT_EQ(history_.since(held).rect, (PixelRect{1, 2, 6, 5}));
  EXPECT_FALSE(history_.since(held).whole);
  add(2, 2);  // a frame that changed nothing
  EXPECT_TRUE(history_.since(history_.newest() - 1).empty());
}

TEST_F(FrameHistoryRows, OnlyTheStaleRowsAreWritten) {
  add(0, 4);
  Buffer buffer;
  history_.fill(buffer.pixels.data(), buffer.serial, frame_);
  frame_.set(2, 1, 0xABCDEF);
  add(1, 2);
  // Pixels outside the stale rows are left as they are, wrong or not.
  buffer.pixels[0] = kUnwritten;
  buffer.pixels[4 * kWidth + 2] = kUnwritten;
  history_.fill(buffer.pixels.data(), buffer.serial, frame_);
  EXPECT_EQ(buffer.pixels[2 * kWidth + 3], 0xABCDEFu);
  EXPECT_EQ(buffer.pixels[0], kUnwritten);
  EXPECT_EQ(buffer.pixels[4 * kWidth + 2], kUnwritten);
}

TEST_F(FrameHistoryRows, WholeAfterAResizeOrForABufferTooOld) {
  add(0, 4);
  const uint64_t held = history_.newest();
  for (int i = 0; i < FrameHistory::kKept; ++i) add(0, 1);
  EXPECT_FALSE(history_.since(held).whole);
  add(0, 1);
  EXPECT_TRUE(history_.since(held).whole);
  const uint64_t fresh = history_.newest();
  history_.resize(kWidth, kHeight);
  add(0, 1);
  EXPECT_TRUE(history_.since(fresh).whole);
  EXPECT_TRUE(history_.since(0).whole);
}

}  // namespace
}  // namespace tolvi::wayland
