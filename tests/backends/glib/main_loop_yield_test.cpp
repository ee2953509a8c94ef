// The cheap yield: everything pending runs, and the quiet path skips nothing.
#include <gtest/gtest.h>

#include <glib-unix.h>
#include <unistd.h>

#include <chrono>

#include "backends/glib/main_loop_yield.h"

namespace tolvi::glib {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Yields as a renderer does, band after band, for `ms` milliseconds, and some
// bands more after them, however late the thread was scheduled: a thread held up
// between yields would otherwise end the loop with no yield that looked after the
// time it waited for (quick yields look at the clock only every few calls).
void yield_for(MainLoopYield& yield, int ms) {
  const auto end = steady_clock::now() + milliseconds(ms);
  while (steady_clock::now() < end) yield.yield();
  for (int band = 0; band < 64; ++band) yield.yield();
}

struct Firings {
  int count = 0;
};

gboolean note_firing(gpointer data) {
  ++static_cast<Firings*>(data)->count;
  return G_SOURCE_REMOVE;
}

TEST(MainLoopYield, ATimerThatFallsDueBetweenQuietYieldsRunsOnce) {
  MainLoopYield yield(nullptr);
  Firings timer;
  g_timeout_add(30, note_firing, &timer);
  yield.yield();         // a full pass learns when the timer is due
  yield_for(yield, 50);  // quiet passes from here on: they must not skip it
  EXPECT_EQ(timer.count, 1);
}

gboolean read_byte(gint fd, GIOCondition, gpointer counter) {
  char c = 0;
  if (read(fd, &c, 1) == 1) ++*static_cast<int*>(counter);
  return G_SOURCE_CONTINUE;
}

TEST(MainLoopYield, InputOnAWatchedDescriptorIsHandledBetweenTimers) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int handled = 0;
  const guint watch = g_unix_fd_add(fds[0], G_IO_IN, read_byte, &handled);
  MainLoopYield yield(nullptr);
  yield.yield();
  for (int round = 1; round <= 3; ++round) {
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    yield_for(yield, 5);  // far longer than the quiet path's poll interval
    EXPECT_EQ(handled, round);
  }
  g_source_remove(watch);
  close(fds[0]);
  close(fds[1]);
}

void busy_wait_us(int64_t us) {
  const int64_t end = g_get_monotonic_time() + us;
  while (g_get_monotonic_time() < end) {
  }
}

// Quick yields look at the clock only every few calls; yields that come slowly after
// them (thick bands) look at every call again, so input waits a few of them at most.
TEST(MainLoopYield, SlowYieldsAfterQuickOnesStillHandleInputSoon) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int handled = 0;
  const guint watch = g_unix_fd_add(fds[0], G_IO_IN, read_byte, &handled);
  MainLoopYield yield(nullptr);
  yield.yield();
  for (int i = 0; i < 100000; ++i) yield.yield();
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  int slow_yields = 0;
  while (handled == 0 && slow_yields < 1000) {
    busy_wait_us(300);
    yield.yield();
    ++slow_yields;
  }
  EXPECT_EQ(handled, 1);
  // The quick ones' last round (16 calls at most), then the descriptors' poll, once a
  // millisecond: four or five of these.
  EXPECT_LE(slow_yields, 24);
  g_source_remove(watch);
  close(fds[0]);
  close(fds[1]);
}

struct Nested {
  MainLoopYield* yield;
  int inner_fired = 0;
  int outer_fired = 0;
};

gboolean inner(gpointer data) {
  ++static_cast<Nested*>(data)->inner_fired;
  return G_SOURCE_REMOVE;
}

// A handler that yields itself, as a change-over that presents does.
gboolean outer(gpointer data) {
  auto* nested = static_cast<Nested*>(data);
  ++nested->outer_fired;
  g_idle_add(inner, nested);
  nested->yield->mark_dirty();
  nested->yield->yield();
  return G_SOURCE_REMOVE;
}

TEST(MainLoopYield, HandlersMayYieldAgainAndWhatTheyAddRuns) {
  MainLoopYield yield(nullptr);
  Nested nested{&yield};
  g_idle_add(outer, &nested);
  yield.mark_dirty();
  yield.yield();
  EXPECT_EQ(nested.outer_fired, 1);
  EXPECT_EQ(nested.inner_fired, 1);
  EXPECT_FALSE(g_main_context_pending(nullptr));
}

struct Waits {
  int64_t nested_until = 0;
  int64_t nested_returned = 0;
};

// A present waiting for a frame's time from a handler that runs while another waits.
gboolean wait_nested(gpointer data) {
  auto* waits = static_cast<Waits*>(data);
  run_loop_until_time(waits->nested_until);
  waits->nested_returned = g_get_monotonic_time();
  return G_SOURCE_REMOVE;
}

// Both waits end, none before its time, whichever of them is due first, and the
// events that come meanwhile run.
TEST(MainLoopYield, WaitsUntilATimeRunEventsAndNest) {
  for (const int64_t nested_after_us : {4000, 30000}) {
    SCOPED_TRACE(nested_after_us);
    const int64_t start = g_get_monotonic_time();
    Waits waits{start + nested_after_us};
    Firings timer;
    g_timeout_add(2, note_firing, &timer);
    g_timeout_add(1, wait_nested, &waits);
    const int64_t until = start + 12000;
    run_loop_until_time(until);
    EXPECT_GE(g_get_monotonic_time(), until);
    EXPECT_EQ(timer.count, 1);
    ASSERT_NE(waits.nested_returned, 0);
    EXPECT_GE(waits.nested_returned, waits.nested_until);
  }
  run_loop_until_time(0);  // a time gone by: returns at once
}

}  // namespace
}  // namespace tolvi::glib
