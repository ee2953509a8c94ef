#include "backends/glib/frame_schedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tolvi::glib {
namespace {

constexpr int64_t kSecondUs = 1000000;

// A show on a scripted clock: each frame takes its work, goes out, and then waits
// for its time on the schedule, the wait ending `late_us` after it (a timer that
// wakes late).
struct Show {
  FrameSchedule schedule;
  int64_t now = 5 * kSecondUs;
  std::vector<int64_t> out;  // when each frame went out

  void frame(int64_t work_us, int64_t late_us = 0) {
    now += work_us;
    out.push_back(now);
    const int64_t due = schedule.take(now);
    EXPECT_GE(due, now);
    if (due > now) now = due + late_us;
  }
  // Frames that went out in [from, to).
  int count(int64_t from, int64_t to) const {
    int n = 0;
    for (const int64_t t : out) n += t >= from && t < to ? 1 : 0;
    return n;
  }
};

// The rate holds at 60 whatever each frame costs below a frame's time, and however
// late the waits end (up to a millisecond, as a timer rounded to milliseconds).
TEST(FrameSchedule, SixtyFramesASecondWhateverTheWorkAndTheWaitsLateness) {
  struct Case {
    int64_t work_us;
    int64_t late_us;
  };
  for (const Case c : {Case{300, 0}, Case{300, 999}, Case{9000, 700}, Case{15000, 999}}) {
    SCOPED_TRACE(::testing::Message() << c.work_us << " us work, " << c.late_us << " us late");
    Show show;
    for (int i = 0; i < 1200; ++i) show.frame(c.work_us, c.late_us);
    const int64_t start = show.out[60];
    for (int second = 0; second < 15; ++second) {
      const int64_t from = start + second * kSecondUs;
      EXPECT_EQ(show.count(from, from + kSecondUs), 60) << second;
    }
    // Evenly: no gap between frames much longer than a frame.
    for (std::size_t i = 61; i < show.out.size(); ++i)
      EXPECT_LE(show.out[i] - show.out[i - 1], FrameSchedule::kFrameUs + c.late_us + 1) << i;
  }
}

// Work that jitters across the frame time: a late frame goes at once and the next
// one catches up, so the second still holds 60.
TEST(FrameSchedule, ALateFrameIsMadeUpByTheNext) {
  Show show;
  for (int i = 0; i < 600; ++i) show.frame(i % 4 == 0 ? 22000 : 4000, 500);
  const int64_t start = show.out[60];
  for (int second = 0; second < 8; ++second) {
    const int64_t from = start + second * kSecondUs;
    EXPECT_EQ(show.count(from, from + kSecondUs), 60) << second;
  }
}

// Work slower than a frame never waits, and a stall (a change-over) is not followed by
// a burst of frames catching up: from the one after it they come a frame apart again.
TEST(FrameSchedule, SlowFramesGoAtOnceAndAStallStartsTheGridAgain) {
  Show slow;
  for (int i = 0; i < 100; ++i) slow.frame(20000);
  for (std::size_t i = 1; i < slow.out.size(); ++i) EXPECT_EQ(slow.out[i] - slow.out[i - 1], 20000);

  Show stalled;
  for (int i = 0; i < 30; ++i) stalled.frame(2000);
  stalled.frame(200000);  // a frame that held a change-over
  const std::size_t after = stalled.out.size();
  for (int i = 0; i < 30; ++i) stalled.frame(2000);
  for (std::size_t i = after + 1; i < stalled.out.size(); ++i)
    EXPECT_NEAR(stalled.out[i] - stalled.out[i - 1], FrameSchedule::kFrameUs, 1) << i;
}

}  // namespace
}  // namespace tolvi::glib
