// When each frame of a show paced by our own clock goes out: on a fixed grid
// of kFramesPerSecond, so the rate holds exactly however late each wait ends
// (a timer wakes up to a millisecond late). A frame ready before its time
// waits for it; one that comes late goes at once and the next keeps to the
// grid; one more than a frame late starts the grid again from itself, so a
// long stall (a change-over) is not followed by a burst of frames catching up.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tolvi::glib {

class FrameSchedule {
 public:
  static constexpr int64_t kFramesPerSecond = 60;
  static constexpr int64_t kFrameUs = 1000000 / kFramesPerSecond;

  // A frame is ready at `now_us` (microseconds, monotonic): the time it is due,
  // `now_us` or later, which it then takes.
  int64_t take(int64_t now_us) {
    if (!started_ || now_us - due_at(next_) >= kFrameUs) {
      started_ = true;
      base_us_ = now_us;
      next_ = 0;
    }
    const int64_t due = due_at(next_++);
    return std::max(due, now_us);
  }

 private:
  // Exact at any count: the grid does not drift by the rounding of kFrameUs.
  int64_t due_at(int64_t frame) const { return base_us_ + frame * 1000000 / kFramesPerSecond; }

  bool started_ = false;
  int64_t base_us_ = 0;
  int64_t next_ = 0;  // frames taken since base_us_
};

}  // namespace tolvi::glib
