/*
 * Times each frame from clock readings taken at up to three calls: copies_began, then
 * present_began, then frame_presented, which adds the differences to the effect's span. Each
 * reading pairs the monotonic clock with the process's CPU clock, so wall and CPU time cover the
 * same stretch. print turns the sums into averages.
 */
#include "backends/glib/frame_stats.h"

#include <ctime>

namespace tolvi::glib {

namespace {

double seconds_of(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

void FrameStats::copies_began() {
  copies_began_ = seconds_of(CLOCK_MONOTONIC);
  copies_began_cpu_ = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
}

void FrameStats::present_began() {
  present_began_ = seconds_of(CLOCK_MONOTONIC);
  present_began_cpu_ = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
}

void FrameStats::frame_presented(int effect) {
  const double wall = seconds_of(CLOCK_MONOTONIC);
  const double cpu = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
  Span& span = spans_[effect >= 1 && effect <= 5 ? effect : 0];
  // The first frame has no earlier one to measure from, so it only sets the starting readings.
  if (last_wall_ >= 0) {
    ++span.frames;
    span.wall += wall - last_wall_;
    span.cpu += cpu - last_cpu_;
    span.presenting += wall - present_began_;
    span.presenting_cpu += cpu - present_began_cpu_;
    // Negative when copies_began did not run for this frame, which then adds no copying time but
    // still counts in the average per frame.
    if (copies_began_ >= 0) {
      span.copying += present_began_ - copies_began_;
      span.copying_cpu += present_began_cpu_ - copies_began_cpu_;
    }
    // A gap of 50 ms exceeds 2/60 s (33.3 ms) and is added whole, not just its excess.
    if (wall - last_wall_ > kStallSeconds) {
      ++span.stalls;
      span.stalled += wall - last_wall_;
    }
  }
  last_wall_ = wall;
  last_cpu_ = cpu;
  copies_began_ = -1;
}

void FrameStats::print(std::FILE* out) const {
  for (std::size_t effect = 0; effect < spans_.size(); ++effect) {
    const Span& span = spans_[effect];
    if (span.frames == 0 || span.wall <= 0) continue;
    std::fprintf(
        out,
        "frame-stats effect=%zu frames=%llu fps=%.1f cpu=%.1f%% frame-cpu=%.3fms copies=%.3fms "
        "copies-cpu=%.3fms present=%.3fms present-cpu=%.3fms stalls=%llu "
        "stalled=%.0fms\n",
        effect, static_cast<unsigned long long>(span.frames), span.frames / span.wall,
        100.0 * span.cpu / span.wall, 1000.0 * span.cpu / span.frames,
        1000.0 * span.copying / span.frames, 1000.0 * span.copying_cpu / span.frames,
        1000.0 * span.presenting / span.frames, 1000.0 * span.presenting_cpu / span.frames,
        static_cast<unsigned long long>(span.stalls), 1000.0 * span.stalled);
  }
}

}  // namespace tolvi::glib
