// Yield: processes every pending event of the default GLib main context and
// returns, cheaply when nothing is pending.
//
// The renderer yields after every band, thousands of times a frame, so the
// path where nothing is pending must cost far less than a main-loop iteration.
// After a full pass the yield remembers when the next source is due and which
// descriptors the loop watches; until that time it only looks at the display
// connection's own queue and, every kFdPollIntervalUs, polls those descriptors. Anything found
// there, or any GLib activity outside the yield (mark_dirty), brings back the full pass.
// Yields that come every microsecond or so (thin bands) look at the queue and the
// clock only every few calls, about every kCheckIntervalUs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glib.h>

namespace tolvi::glib {

// Events a display connection has read already but not yet handed to the loop,
// which no descriptor shows (Xlib's queue, for one).
class QueuedEvents {
 public:
  virtual ~QueuedEvents() = default;
  virtual bool any_queued() = 0;
};

class MainLoopYield {
 public:
  // `queued` may be null (then only the descriptors are watched).
  explicit MainLoopYield(QueuedEvents* queued) : queued_(queued) {}

  void yield();
  // Runs the main context, blocking, until the monotonic clock reaches `time_us`,
  // as run_loop_until_time does. While the loop is quiet (nothing queued by the
  // display connection, no source due before then, nothing run outside the yield
  // since its last full pass) it sleeps in one poll of the descriptors the loop
  // watches instead, and runs the loop only once one of them has input: a
  // frame's wait for its time is then one system call.
  void wait_until(int64_t time_us);
  // The main context ran outside yield (a present, for instance): the next
  // yield makes a full pass.
  void mark_dirty() { dirty_ = true; }

  // Full passes made so far (for measurement).
  uint64_t full_passes() const { return full_passes_; }

 private:
  bool quiet();
  void space_checks(int64_t now);
  bool probe();
  void full_pass();

  QueuedEvents* queued_;
  bool dirty_ = true;
  int64_t due_us_ = 0;  // monotonic time the next source is due; -1 none
  int64_t last_poll_us_ = 0;
  int64_t last_check_us_ = 0;
  int calls_per_check_ = 1;  // quiet yields per look at the queue and the clock
  int unchecked_ = 0;        // quiet yields left before the next look
  std::vector<GPollFD> fds_;
  int fd_count_ = 0;
  uint64_t full_passes_ = 0;
};

// Runs the default main context, blocking, until `done` holds or `timeout_ms`
// have passed. Other events (ticks, input, a nested call of this) run meanwhile.
void run_loop_until(const std::function<bool()>& done, guint timeout_ms);
// Runs the default main context, blocking, until the monotonic clock reaches
// `time_us` (g_get_monotonic_time; at most a millisecond later, as the loop
// rounds its waits). Other events run meanwhile, as above.
void run_loop_until_time(int64_t time_us);

}  // namespace tolvi::glib
