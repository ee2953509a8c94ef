// One frame of each wave effect as the Wayland show puts it in a buffer: made
// straight into the buffer the compositor gave back (which holds the frame two
// before, as sway's gives them back, or the frame before, as a compositor that
// copies the pixels out at the commit gives back the one it was given last), or
// made in Display and copied into it, as a host that lends no memory has it.
// At 1920x1080, caches swept before every frame as in frame_bench.cpp.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backends/wayland/frame_history.h"
#include "frame_setup.h"
#include "platform/backend_contract.h"
#include "saver/headless_host.h"
#include "saver/saver_screen.h"

namespace {

using tolvi::Pixel;
using tolvi::Surface;

constexpr int kWidth = 1920, kHeight = 1080;

// Two screen-sized buffers in turn, each given back holding the frame before
// the last one, or one given back at once; frames go in through FrameHistory
// as the show's presenter has them.
class BufferHost : public tolvi::HeadlessHost {
 public:
  BufferHost(bool lends, int buffers)
      : HeadlessHost(kWidth, kHeight), lends_(lends), buffers_in_turn_(buffers) {
    history_.resize(kWidth, kHeight);
  }
  void place_display(int left, int top, int, int) override {
    left_ = left;
    top_ = top;
  }
  void present(const Surface& display) override { present_rows(display, 0, display.height()); }
  void present_rows(const Surface& display, int top, int bottom) override {
    history_.add(place_of(display), top, bottom);
    Buffer& to = buffers_[next_];
    history_.fill(to.pixels.data(), to.serial, display);
    turn();
  }
  bool lend_frame(const Surface& display, tolvi::LentFrame& frame) override {
    if (!lends_ || !history_.continues(place_of(display))) return false;
    Buffer& to = buffers_[next_];
    const Rows stale = stale_rows(to);
    frame.to = tolvi::lent_origin(to.pixels.data(), kWidth, left_, top_);
    frame.to_stride = kWidth;
    frame.last = tolvi::lent_origin(buffers_[last_].pixels.data(), kWidth, left_, top_);
    frame.last_stride = kWidth;
    frame.area = {std::max(0, -left_), std::max(0, -top_),
                  std::min(display.width(), kWidth - left_),
                  std::min(display.height(), kHeight - top_)};
    frame.stale_top = stale.top;
    frame.stale_bottom = stale.bottom;
    return true;
  }
  void present_lent(const Surface& display, int top, int bottom) override {
    history_.add(place_of(display), top, bottom);
    buffers_[next_].serial = history_.newest();
    turn();
  }

 private:
  struct Rows {
    int top, bottom;
  };
  struct Buffer {
    std::vector<Pixel> pixels = std::vector<Pixel>(static_cast<std::size_t>(kWidth) * kHeight);
    uint64_t serial = 0;
  };
  tolvi::wayland::FramePlace place_of(const Surface& display) const {
    return {&display, left_, top_, display.width(), display.height(), 0};
  }
  Rows stale_rows(const Buffer& b) const {
    const tolvi::wayland::StalePart stale = history_.since(b.serial);
    if (stale.whole) return {-top_, kHeight - top_};
    return {stale.rect.top - top_, stale.rect.bottom - top_};
  }
  void turn() {
    benchmark::DoNotOptimize(buffers_[next_].pixels.data());
    last_ = next_;
    next_ = (next_ + 1) % buffers_in_turn_;
  }

  bool lends_;
  int buffers_in_turn_;
  int left_ = 0, top_ = 0;
  tolvi::wayland::FrameHistory history_;
  Buffer buffers_[2];
  int next_ = 0;
  int last_ = 0;  // holds the newest frame
};

void buffer_frame(benchmark::State& state, int16_t effect, bool lends, int buffers) {
  tolvi::set_default_pixel_storage(tolvi::backend_pixel_storage());
  tolvi::Settings settings = tolvi::bench::pattern_settings();
  BufferHost host(lends, buffers);
  tolvi::bench::PatternLoader loader;
  tolvi::bench::ZeroClock clock;
  tolvi::Random random(clock);
  tolvi::Tolvi_A screen(settings, host, loader, random, false);
  screen.Load();
  screen.use_copy_workers(1);
  tolvi::bench::use_middle_parameters(screen, effect);
  tolvi::bench::CacheSweep sweep;
  for (int i = 0; i < 3; ++i) screen.run_frame();  // both buffers hold a frame
  for (auto _ : state) {
    state.PauseTiming();
    sweep.run();
    state.ResumeTiming();
    screen.run_frame();
    benchmark::ClobberMemory();
  }
}

// wayland_frame/effectN/lent: made in the buffer where the host lends it, the
// one with the frame two before (the block effects still go through Display);
// .../lent_newest: the one given back at once; .../copied: made in Display, copied.
const bool kRegistered = [] {
  for (int effect = 1; effect <= 5; ++effect) {
    const std::string name = "wayland_frame/effect" + std::to_string(effect);
    const auto e = static_cast<int16_t>(effect);
    benchmark::RegisterBenchmark((name + "/lent").c_str(), buffer_frame, e, true, 2)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/lent_newest").c_str(), buffer_frame, e, true, 1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/copied").c_str(), buffer_frame, e, false, 2)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
