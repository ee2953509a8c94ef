// Yield on Win32: dispatches every pending message of the thread and returns.
//
// The renderer yields after every band, thousands of times a frame, and a
// PeekMessage that finds nothing still costs a trip to the window server under
// some systems (about 70 us under Wine 8, GetQueueStatus 120 us). So a full
// pass is made at most every kPassIntervalUs,
// or at once after mark_dirty(); in between a yield only reads the clock.
// A key, a click or a timer tick therefore waits at most that long.
#pragma once

#include <cstdint>

namespace tolvi::win32 {

class MessageYield {
 public:
  static constexpr int64_t kPassIntervalUs = 500;

  MessageYield();
  void yield();
  // Something happened outside the yield (a present): the next yield makes a full pass.
  void mark_dirty() { dirty_ = true; }
  uint64_t full_passes() const { return full_passes_; }

 private:
  int64_t now_us() const;

  int64_t ticks_per_second_ = 1;
  int64_t last_pass_us_ = 0;
  bool dirty_ = true;
  uint64_t full_passes_ = 0;
};

// Dispatches every pending message once.
void dispatch_pending();

}  // namespace tolvi::win32
