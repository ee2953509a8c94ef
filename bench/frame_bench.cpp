// One frame of each wave effect on a picture staged at full screen, beside the
// memcpy of the same frame (memcpy_bench.cpp). Both start with nothing of
// theirs in the caches: at 1920x1080 a frame's pixels and the memcpy's buffers
// each fit in the last-level cache, but not together, so which of them found
// their pixels there changed from run to run and so did their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "frame_setup.h"
#include "platform/backend_contract.h"
#include "saver/copy_kernels.h"
#include "saver/headless_host.h"
#include "saver/saver_screen.h"

namespace {

using tolvi::Surface;
using tolvi::bench::CacheSweep;
using tolvi::bench::PatternLoader;
using tolvi::bench::ZeroClock;
using Timer = std::chrono::steady_clock;

// The saver's Display lives in memory shared with the X server: ordinary pages,
// from the start of one, so every row of a screen whose width is a multiple of
// 16 starts a cache line. The heap's large blocks are on the same pages, but
// start a little way into the first.
class PagePixelStorage final : public tolvi::PixelStorage {
 public:
  void* allocate(std::size_t bytes) override { return ::operator new(bytes, kPage); }
  void release(void* pixels, std::size_t) noexcept override { ::operator delete(pixels, kPage); }

 private:
  static constexpr std::align_val_t kPage{4096};
};

// Keeps the frame's pixels alive, so the copies cannot be optimised away.
class QuietHost : public tolvi::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void present(const Surface& display) override { benchmark::DoNotOptimize(display.row(0)); }
  tolvi::PixelStorage* display_storage() override {
    static PagePixelStorage pages;
    return &pages;
  }
};

// Frames of pictures up to this size (480x270) find theirs in the caches, and
// so does the memcpy beside them: neither is swept, and the figure is the cost
// of the work itself.
constexpr std::size_t kWarmBytes = std::size_t{1} << 20;

void frame(benchmark::State& state, int16_t effect, int width, int height,
           const tolvi::CopyKernels* kernels, int workers) {
  tolvi::set_default_pixel_storage(tolvi::backend_pixel_storage());  // as the saver has it
  tolvi::Settings settings = tolvi::bench::pattern_settings();
  QuietHost host(width, height);
  PatternLoader loader;
  ZeroClock clock;
  tolvi::Random random(clock);
  tolvi::Tolvi_A screen(settings, host, loader, random, false);
  screen.Load();
  screen.use_copy_kernels(*kernels);
  screen.use_copy_workers(workers);
  tolvi::bench::use_middle_parameters(screen, effect);
  if (screen.Master.width() != width || screen.Master.height() != height) {
    state.SkipWithError("the picture was not staged at full screen");
    return;
  }
  // A plain copy of the frame's bytes beside every frame, outside the timing, so
  // the ratio of the two is taken at the same moments of a busy machine; each
  // after the caches were swept, but for the smallest pictures.
  const auto bytes = static_cast<std::size_t>(width) * height * 4;
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  const bool cold = bytes > kWarmBytes;
  CacheSweep sweep;
  double frame_seconds = 0, copy_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (cold) sweep.run();
    const auto copy_start = Timer::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    copy_seconds += std::chrono::duration<double>(Timer::now() - copy_start).count();
    if (cold) sweep.run();
    state.ResumeTiming();
    const auto frame_start = Timer::now();
    screen.run_frame();
    benchmark::ClobberMemory();
    frame_seconds += std::chrono::duration<double>(Timer::now() - frame_start).count();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
  if (copy_seconds > 0) state.counters["x_memcpy"] = frame_seconds / copy_seconds;
}

// frame/effectN/WxH: one thread, with the kernels the saver chooses (at 480x270
// both pictures and the frame sit in a core's own cache: the cost of the work
// itself, without waiting for memory);
// .../KERNELS: with each narrower set this processor runs; .../two_threads: the
// blocks on two threads, with the time and the CPU of the whole process.
void register_frames() {
  for (int effect = 1; effect <= 5; ++effect) {
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}, std::pair{480, 270}}) {
      const auto e = static_cast<int16_t>(effect);
      const std::string name = "frame/effect" + std::to_string(effect) + "/" + std::to_string(w) +
                               "x" + std::to_string(h);
      benchmark::RegisterBenchmark(name.c_str(), frame, e, w, h, &tolvi::copy_kernels(), 1);
      for (const tolvi::CopyKernels* kernels : tolvi::runnable_copy_kernels()) {
        if (kernels == &tolvi::copy_kernels()) continue;
        benchmark::RegisterBenchmark((name + "/" + kernels->name).c_str(), frame, e, w, h, kernels,
                                     1);
      }
      if (effect < 4) continue;
      benchmark::RegisterBenchmark((name + "/two_threads").c_str(), frame, e, w, h,
                                   &tolvi::copy_kernels(), 2)
          ->MeasureProcessCPUTime()
          ->UseRealTime();
      benchmark::RegisterBenchmark((name + "/one_thread").c_str(), frame, e, w, h,
                                   &tolvi::copy_kernels(), 1)
          ->MeasureProcessCPUTime()
          ->UseRealTime();
    }
  }
}

const bool kRegistered = (register_frames(), true);

void dist_table(benchmark::State& state, int width, int height) {
  tolvi::Settings settings;
  QuietHost host(3840, 2160);
  PatternLoader loader;
  ZeroClock clock;
  tolvi::Random random(clock);
  tolvi::Tolvi_A screen(settings, host, loader, random, false);
  screen.Master.resize(width, height);
  for (auto _ : state) {
    screen.Make_Dist_Table();
    benchmark::DoNotOptimize(screen.Dist_Table.data());
  }
}

const bool kDistTableRegistered =
    (benchmark::RegisterBenchmark("make_dist_table/3840x2160", dist_table, 3840, 2160)
         ->Unit(benchmark::kMillisecond),
     true);

}  // namespace
