#include "backends/glib/main_loop_yield.h"

#include <algorithm>

namespace tolvi::glib {

namespace {

// How often the quiet path asks the kernel whether a watched descriptor has
// input: an event is handled at most this late, for a system call per band
// at most every this many microseconds.
constexpr int64_t kFdPollIntervalUs = 1000;
// How often the quiet path looks at the display's queue and the clock at the
// least, when yields come faster: a source falls due, or an event queued by the
// display connection is handled, about this late.
constexpr int64_t kCheckIntervalUs = 50;
constexpr int kMostCallsPerCheck = 16;

// Whether one of the first `count` descriptors has input, waiting for it up to
// `timeout_us` (rounded up to whole milliseconds, as the loop's own poll waits).
bool any_input(std::vector<GPollFD>& fds, int count, int64_t timeout_us = 0) {
  const auto timeout_ms = static_cast<gint>((timeout_us + 999) / 1000);
  if (count == 0) {
    if (timeout_ms > 0) g_usleep(static_cast<gulong>(timeout_us));
    return false;
  }
  if (g_poll(fds.data(), static_cast<guint>(count), timeout_ms) <= 0) return false;
  for (int i = 0; i < count; ++i) {
    if (fds[i].revents != 0) return true;
  }
  return false;
}

gboolean set_flag(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

gboolean dispatch_at_ready_time(GSource* source, GSourceFunc callback, gpointer data) {
  g_source_set_ready_time(source, -1);
  return callback != nullptr ? callback(data) : G_SOURCE_CONTINUE;
}

GSourceFuncs kReadyTimeSource = {nullptr, nullptr, dispatch_at_ready_time,
                                 nullptr, nullptr, nullptr};

}  // namespace

void run_loop_until_time(int64_t time_us) {
  if (g_get_monotonic_time() >= time_us) return;
  bool reached = false;
  // A source of its own: a GLib timeout counts whole milliseconds from now, this
  // one wakes at the microsecond asked for (or the loop's next millisecond).
  GSource* wake = g_source_new(&kReadyTimeSource, sizeof(GSource));
  g_source_set_ready_time(wake, time_us);
  g_source_set_callback(wake, set_flag, &reached, nullptr);
  g_source_attach(wake, nullptr);
  while (!reached && g_get_monotonic_time() < time_us) g_main_context_iteration(nullptr, TRUE);
  g_source_destroy(wake);
  g_source_unref(wake);
}

void run_loop_until(const std::function<bool()>& done, guint timeout_ms) {
  bool timed_out = false;
  GSource* timeout = g_timeout_source_new(timeout_ms);
  g_source_set_callback(timeout, set_flag, &timed_out, nullptr);
  g_source_attach(timeout, nullptr);
  while (!done() && !timed_out) g_main_context_iteration(nullptr, TRUE);
  g_source_destroy(timeout);
  g_source_unref(timeout);
}

void MainLoopYield::wait_until(int64_t time_us) {
  while (!dirty_ && (queued_ == nullptr || !queued_->any_queued())) {
    const int64_t now = g_get_monotonic_time();
    if (now >= time_us) return;
    if (due_us_ >= 0 && due_us_ <= time_us) break;  // the loop runs that source in its time
    if (any_input(fds_, fd_count_, time_us - now)) break;
  }
  run_loop_until_time(time_us);
  // Marked after the loop ran: a yield nested in a handler meanwhile learnt the
  // loop's sources without the one it was called from.
  dirty_ = true;
}

void MainLoopYield::yield() {
  if (quiet()) return;
  full_pass();
}

bool MainLoopYield::quiet() {
  if (dirty_) return false;
  if (--unchecked_ > 0) return true;
  if (queued_ != nullptr && queued_->any_queued()) return false;
  const int64_t now = g_get_monotonic_time();
  space_checks(now);
  if (due_us_ >= 0 && now >= due_us_) return false;
  if (now - last_poll_us_ < kFdPollIntervalUs) return true;
  last_poll_us_ = now;
  return !any_input(fds_, fd_count_);
}

// Yields that come far more often than kCheckIntervalUs look at the queue and the
// clock only every so many calls, twice as many after each quick round; once a
// round takes longer, every call looks again.
void MainLoopYield::space_checks(int64_t now) {
  const int64_t since = now - last_check_us_;
  last_check_us_ = now;
  if (since < kCheckIntervalUs / 2)
    calls_per_check_ = std::min(calls_per_check_ * 2, kMostCallsPerCheck);
  if (since > kCheckIntervalUs) calls_per_check_ = 1;
  unchecked_ = calls_per_check_;
}

// As g_main_context_pending, keeping what the loop would wait for: the time
// until the next source is due and the descriptors it would poll.
bool MainLoopYield::probe() {
  GMainContext* context = g_main_context_default();
  if (!g_main_context_acquire(context)) return true;
  // The clock is read before the loop reads it for the timeout: a thread held up
  // in between makes the due time early (one more full pass), never late.
  const int64_t now = g_get_monotonic_time();
  gint max_priority = 0;
  g_main_context_prepare(context, &max_priority);
  gint timeout = -1;
  if (fds_.size() < 8) fds_.resize(8);
  for (;;) {
    fd_count_ = g_main_context_query(context, max_priority, &timeout, fds_.data(),
                                     static_cast<gint>(fds_.size()));
    if (fd_count_ <= static_cast<int>(fds_.size())) break;
    fds_.resize(static_cast<std::size_t>(fd_count_));
  }
  g_poll(fds_.data(), static_cast<guint>(fd_count_), 0);
  const bool ready = g_main_context_check(context, max_priority, fds_.data(), fd_count_) != FALSE;
  g_main_context_release(context);
  // The timeout is rounded up to whole milliseconds, as the loop's own poll
  // would wait: a source is handled no later than a blocking loop would.
  due_us_ = timeout < 0 ? -1 : now + static_cast<int64_t>(timeout) * 1000;
  last_poll_us_ = now;
  return ready;
}

void MainLoopYield::full_pass() {
  ++full_passes_;
  calls_per_check_ = 1;  // the next yield looks again, whatever this pass ran
  unchecked_ = 0;
  while (probe()) g_main_context_iteration(nullptr, FALSE);
  // The last probe came after every handler that ran here, nested ones included.
  dirty_ = false;
}

}  // namespace tolvi::glib
