/*
 * Limits how often the message queue is looked at: yield() compares the clock with its last pass
 * and empties the queue only when marked dirty or when the interval is over.
 */
#include "backends/win32/message_yield.h"

#include <windows.h>

namespace tolvi::win32 {

void dispatch_pending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

MessageYield::MessageYield() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  ticks_per_second_ = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
}

int64_t MessageYield::now_us() const {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // Whole seconds and remainder are scaled apart to keep the products small: 25000000 ticks at
  // 10000000 a second give 2000000 + 500000 us.
  return now.QuadPart / ticks_per_second_ * 1000000 +
         now.QuadPart % ticks_per_second_ * 1000000 / ticks_per_second_;
}

void MessageYield::yield() {
  const int64_t now = now_us();
  if (!dirty_ && now - last_pass_us_ < kPassIntervalUs) return;
  // Cleared before dispatching, so a mark_dirty() made by a handler survives this pass.
  dirty_ = false;
  last_pass_us_ = now;
  ++full_passes_;
  dispatch_pending();
}

}  // namespace tolvi::win32
