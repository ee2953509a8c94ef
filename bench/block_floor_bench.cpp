// The least a block-effect frame made straight in a Wayland buffer can cost,
// against the way the show makes it: in Display, then copied into the buffer.
//
// block_floor/effectN/blocks_in_buffer makes only the frame's blocks, into a
// buffer on 4 KiB pages as a wl_shm buffer is, and carries nothing into the
// pixels they leave (so its frames are not right: every real way of making the
// frame there costs this and more). block_floor/effectN/display_then_copy makes
// them in Display (huge pages, holding the frame before, so nothing needs
// carrying) and copies the frame whole into the buffer past the caches;
// .../blocks_in_display the same without the copy (what the X11 show does).
// 1920x1080, the middle parameters, one thread, caches swept before each frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "backends/wayland/frame_history.h"
#include "frame_setup.h"
#include "platform/backend_contract.h"
#include "platform/rounding.h"
#include "saver/frame_copies.h"

namespace {

using tolvi::Pixel;
using tolvi::Surface;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kDegRad = 3.1456 / 180;
constexpr int kPhaseStep = 5;

// One frame's blocks of effect 4 or 5 at `phase`, recorded column by column as
// the renderer records them.
void record_frame(tolvi::FrameCopies& copies, const Surface& display, const Surface& master,
                  int16_t effect, int phase) {
  const tolvi::bench::Parameters p = tolvi::bench::kMiddle[effect];
  const int size = effect == 4 ? p.block : p.block + 1;
  copies.read_in_block_columns(1, p.block, size);
  std::vector<tolvi::FrameCopies::BlockCopy> column;
  for (int i = 1; i <= kWidth; i += p.block) {
    column.clear();
    const double down = std::sin((i * p.freq + phase) * kDegRad) * p.amp;
    for (int j = 1; j <= kHeight; j += p.block) {
      if (effect == 4) {
        const int side = tolvi::round_half_even(std::cos((j * p.freq + phase) * kDegRad) * p.amp);
        column.push_back({i + side, tolvi::round_half_even(j + down), i, j});
        continue;
      }
      const int distance = tolvi::round_half_even(std::hypot(i - kWidth / 2.0, j - kHeight / 2.0));
      const double ofs = std::cos((phase + distance * p.freq) * kDegRad) * p.amp;
      column.push_back({tolvi::round_half_even(i + ofs), tolvi::round_half_even(j + ofs), i, j});
    }
    copies.copy_blocks(display, column, size, size, master);
  }
}

Surface pattern(int w, int h) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.set(x, y, tolvi::rgb(x, y, x ^ y));
  return s;
}

enum class Way { kBlocksInBuffer, kDisplayThenCopy, kBlocksInDisplay };

void block_floor(benchmark::State& state, int16_t effect, Way way) {
  const bool in_buffer = way == Way::kBlocksInBuffer;
  // Display and Master where the back end keeps them; the buffer on the plain heap.
  tolvi::set_default_pixel_storage(tolvi::backend_pixel_storage());
  const Surface master = pattern(kWidth, kHeight);
  Surface display = master;
  Surface buffer(kWidth, kHeight,
                 tolvi::PixelVector(static_cast<std::size_t>(kWidth) * kHeight, 0,
                                    tolvi::PixelAllocator<Pixel>(tolvi::heap_pixel_storage())),
                 0);
  Surface& made = in_buffer ? buffer : display;
  tolvi::wayland::FrameHistory history;
  history.resize(kWidth, kHeight);
  uint64_t held = 0;
  tolvi::FrameCopies copies;
  copies.use_workers(1);
  tolvi::bench::CacheSweep sweep;
  int phase = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sweep.run();
    phase = (phase + kPhaseStep) % 1080;
    state.ResumeTiming();
    record_frame(copies, made, master, effect, phase);
    copies.flush(made, master, {0, 0, kWidth, kHeight});
    if (way == Way::kDisplayThenCopy) {
      history.add({&display, 0, 0, kWidth, kHeight, 0}, 0, kHeight);
      history.fill(buffer.pixels().data(), held, display);
    }
    benchmark::ClobberMemory();
  }
}

const bool kRegistered = [] {
  for (int16_t effect = 4; effect <= 5; ++effect) {
    const std::string name = "block_floor/effect" + std::to_string(effect);
    const std::pair<const char*, Way> ways[] = {{"/blocks_in_buffer", Way::kBlocksInBuffer},
                                                {"/display_then_copy", Way::kDisplayThenCopy},
                                                {"/blocks_in_display", Way::kBlocksInDisplay}};
    for (const auto& [way_name, way] : ways)
      benchmark::RegisterBenchmark((name + way_name).c_str(), block_floor, effect, way)
          ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
