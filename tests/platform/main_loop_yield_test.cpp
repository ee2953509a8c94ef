// The cheap yield: everything pending runs, and the quiet path skips nothing.
#include <gtest/gtest.h>

#include <glib-unix.h>
#include <unistd.h>

#include <chrono>

#include "platform/gtk/main_loop_yield.h"

namespace tolvi::gtk {
namespace {

gboolean count_and_remove(gpointer counter) {
  ++*static_cast<int*>(counter);
  return G_SOURCE_REMOVE;
}

// Yields as a renderer does, band after band, for `ms` milliseconds.
void yield_for(MainLoopYield& yield, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) yield.yield();
}

TEST(MainLoopYield, ATimerRunsOnceDueAndNotBefore) {
  MainLoopYield yield(nullptr);
  int fired = 0;
  g_timeout_add(30, count_and_remove, &fired);
  yield.yield();  // a full pass learns when the timer is due
  yield_for(yield, 10);
  EXPECT_EQ(fired, 0);
  yield_for(yield, 40);
  EXPECT_EQ(fired, 1);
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

}  // namespace
}  // namespace tolvi::gtk
