#include "backends/glib/frame_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tolvi::glib {
namespace {

// The ticks that show a frame over `seconds` of a clock at `hz`, each tick late
// by up to `jitter_us` (a fixed pattern).
std::vector<int64_t> shown(double hz, double seconds, int64_t jitter_us = 0) {
  FramePacer pacer;
  std::vector<int64_t> frames;
  const auto ticks = static_cast<int64_t>(hz * seconds);
  for (int64_t i = 0; i < ticks; ++i) {
    const int64_t t = 1000000 + static_cast<int64_t>(i * 1e6 / hz) + (i % 3 == 1 ? jitter_us : 0);
    if (pacer.take(t)) frames.push_back(t);
  }
  return frames;
}

TEST(FramePacer, ClocksUpTo60HzShowEveryTick) {
  for (const double hz : {60.0, 59.94, 50.0, 30.0}) {
    SCOPED_TRACE(hz);
    EXPECT_EQ(shown(hz, 10).size(), static_cast<std::size_t>(hz * 10));
    EXPECT_EQ(shown(hz, 10, 2000).size(), static_cast<std::size_t>(hz * 10));  // jittering clock
  }
}

TEST(FramePacer, FasterClocksShowAtMost60FramesASecondSpreadEvenly) {
  for (const double hz : {75.0, 120.0, 144.0, 165.0, 240.0}) {
    SCOPED_TRACE(hz);
    const std::vector<int64_t> frames = shown(hz, 10);
    EXPECT_LE(frames.size(), 601u);
    EXPECT_GE(frames.size(), 560u);  // not far below either: the wave keeps its speed
    // No second holds more than 61 frames, and no gap is longer than two frames.
    for (std::size_t i = 0; i + 61 < frames.size(); ++i)
      EXPECT_GE(frames[i + 61] - frames[i], 1000000) << i;
    for (std::size_t i = 1; i < frames.size(); ++i)
      EXPECT_LE(frames[i] - frames[i - 1], 2 * FramePacer::kFrameUs) << i;
  }
}

}  // namespace
}  // namespace tolvi::glib
