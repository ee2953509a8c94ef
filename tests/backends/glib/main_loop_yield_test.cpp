// The cheap yield: everything pending runs, and the quiet path skips nothing.
#include <gtest/gtest.h>

#include <glib-unix.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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

// Events a display connection read already (as a round trip reads them), which
// no descriptor shows, and a source that takes them, as the display's does.
struct FakeQueue : QueuedEvents {
  bool queued = false;
  int taken = 0;
  bool any_queued() override { return queued; }
};

struct QueueSource {
  GSource base;
  FakeQueue* queue;
};

gboolean queue_prepare(GSource* source, gint* timeout) {
  *timeout = -1;
  return reinterpret_cast<QueueSource*>(source)->queue->queued;
}

gboolean queue_check(GSource* source) {
  return reinterpret_cast<QueueSource*>(source)->queue->queued;
}

gboolean queue_dispatch(GSource* source, GSourceFunc, gpointer) {
  FakeQueue* queue = reinterpret_cast<QueueSource*>(source)->queue;
  queue->queued = false;
  ++queue->taken;
  return G_SOURCE_CONTINUE;
}

GSourceFuncs kQueueFuncs = {queue_prepare, queue_check, queue_dispatch, nullptr, nullptr, nullptr};

// A frame's wait for its time, made after a full pass of the yield: whatever
// comes meanwhile (a timer falling due, input on a watched descriptor, events the
// display connection holds already) runs before the wait ends, and the wait ends
// no earlier than its time.
TEST(MainLoopYield, AFramesWaitRunsWhatComesMeanwhileAndEndsAtItsTime) {
  constexpr int64_t kWaitUs = 150000;
  enum class Comes { kTimer, kInput, kQueued };
  for (const Comes comes : {Comes::kTimer, Comes::kInput, Comes::kQueued}) {
    SCOPED_TRACE(static_cast<int>(comes));
    FakeQueue queue;
    GSource* source = g_source_new(&kQueueFuncs, sizeof(QueueSource));
    reinterpret_cast<QueueSource*>(source)->queue = &queue;
    g_source_attach(source, nullptr);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int read_bytes = 0;
    const guint watch = g_unix_fd_add(fds[0], G_IO_IN, read_byte, &read_bytes);
    Firings timer;
    if (comes == Comes::kTimer) g_timeout_add(20, note_firing, &timer);
    MainLoopYield yield(&queue);
    yield.yield();  // a full pass: the loop quiet, the timer's time known
    std::thread writer;
    if (comes == Comes::kInput) {
      writer = std::thread([&] {
        std::this_thread::sleep_for(milliseconds(10));
        EXPECT_EQ(write(fds[1], "x", 1), 1);
      });
    }
    if (comes == Comes::kQueued) queue.queued = true;
    const int64_t until = g_get_monotonic_time() + kWaitUs;
    yield.wait_until(until);
    EXPECT_GE(g_get_monotonic_time(), until);
    if (writer.joinable()) writer.join();
    EXPECT_EQ(timer.count, comes == Comes::kTimer ? 1 : 0);
    EXPECT_EQ(read_bytes, comes == Comes::kInput ? 1 : 0);
    EXPECT_EQ(queue.taken, comes == Comes::kQueued ? 1 : 0);
    g_source_remove(watch);
    close(fds[0]);
    close(fds[1]);
    g_source_destroy(source);
    g_source_unref(source);
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  }
}

struct Ticker {
  MainLoopYield* yield;
  int ticks = 0;
};

// A timer whose handler yields, as the change-over does, the first time past the
// end of the wait it runs in (a picture staged in it takes long).
gboolean tick_and_yield(gpointer data) {
  auto* ticker = static_cast<Ticker*>(data);
  if (++ticker->ticks == 1) g_usleep(30000);
  ticker->yield->mark_dirty();
  ticker->yield->yield();
  return G_SOURCE_CONTINUE;
}

// A yield inside a handler that ran during a wait learns the loop's sources
// without that handler's own (nor the wait's, once its time is past): the waits
// after it still run the handler in its time.
TEST(MainLoopYield, ATimerWhoseHandlerYieldsKeepsRunningThroughWaits) {
  MainLoopYield yield(nullptr);
  Ticker ticker{&yield};
  const guint timer = g_timeout_add(10, tick_and_yield, &ticker);
  yield.yield();
  yield.wait_until(g_get_monotonic_time() + 25000);
  const int ticks = ticker.ticks;
  EXPECT_GE(ticks, 1);
  yield.wait_until(g_get_monotonic_time() + 60000);
  EXPECT_GT(ticker.ticks, ticks);
  g_source_remove(timer);
}

// With nothing coming, the wait needs no pass of the loop, before or after: the
// next yields stay quiet; once something ran outside the yield, they look again.
TEST(MainLoopYield, AQuietWaitLeavesTheLoopQuiet) {
  MainLoopYield yield(nullptr);
  yield.yield();
  const uint64_t passes = yield.full_passes();
  const int64_t until = g_get_monotonic_time() + 20000;
  yield.wait_until(until);
  EXPECT_GE(g_get_monotonic_time(), until);
  yield.yield();
  EXPECT_EQ(yield.full_passes(), passes);
  yield.mark_dirty();
  yield.wait_until(g_get_monotonic_time() + 5000);
  yield.yield();
  EXPECT_EQ(yield.full_passes(), passes + 1);
}

}  // namespace
}  // namespace tolvi::glib
