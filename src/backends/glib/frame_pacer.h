// Which ticks of a display's frame clock show a new frame: every tick of a
// clock at up to kMaxFramesPerSecond, fewer of a faster one, spread evenly.
// The wave moves by a fixed step per frame, so it then moves as fast on a
// 144 Hz display as on a 60 Hz one.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tolvi::glib {

class FramePacer {
 public:
  static constexpr int64_t kMaxFramesPerSecond = 60;
  static constexpr int64_t kFrameUs = 1000000 / kMaxFramesPerSecond;
  // A tick this early still shows the next frame (a clock at exactly the rate jitters).
  static constexpr int64_t kEarlyUs = kFrameUs / 4;

  // A tick at `time_us` (microseconds, monotonic): true when a frame is due at
  // it, which is then counted as shown.
  bool take(int64_t time_us) {
    if (started_ && time_us < due_us_ - kEarlyUs) return false;
    // The next one a frame later; after a slow frame, a frame after this tick.
    due_us_ =
        started_ ? std::max(due_us_ + kFrameUs, time_us + kFrameUs - kEarlyUs) : time_us + kFrameUs;
    started_ = true;
    return true;
  }

 private:
  bool started_ = false;
  int64_t due_us_ = 0;
};

}  // namespace tolvi::glib
