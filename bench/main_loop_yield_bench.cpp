// The renderer's yield when nothing is pending, against a plain pass of the
// main loop: effect 2 at 3840 x 2160 yields 3840 times a frame, so the quiet
// yield must cost a small fraction of a main-loop iteration.
#include <benchmark/benchmark.h>

#include <glib.h>

#include "backends/glib/main_loop_yield.h"

namespace {

gboolean keep(gpointer) {
  return G_SOURCE_CONTINUE;
}

// A one-second timer, as Timer2 is while the renderer runs.
struct TimerOnTheLoop {
  TimerOnTheLoop() : id(g_timeout_add(1000, keep, nullptr)) {}
  ~TimerOnTheLoop() { g_source_remove(id); }
  guint id;
};

void quiet_yield(benchmark::State& state) {
  TimerOnTheLoop timer;
  tolvi::glib::MainLoopYield yield(nullptr);
  yield.yield();
  for (auto _ : state) yield.yield();
  state.counters["full_passes"] = static_cast<double>(yield.full_passes());
}

void pending_loop(benchmark::State& state) {
  TimerOnTheLoop timer;
  for (auto _ : state) {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  }
}

}  // namespace

BENCHMARK(quiet_yield)->Name("yield/nothing_pending");
BENCHMARK(pending_loop)->Name("yield/plain_main_loop_pass");
