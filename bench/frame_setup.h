// What the frame benchmarks share: a picture with a pattern, staged at full
// screen; a clock that stays at midnight; the effect parameters at the middle of
// their ranges; and a sweep of the caches to start a frame from.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/picture_loader.h"
#include "saver/saver_screen.h"

namespace tolvi::bench {

// Reading this much pushes out of the caches whatever was read or written
// before (twice the 32 MiB last-level cache of the machines measured on).
constexpr std::size_t kSweepBytes = std::size_t{64} << 20;

// Effect parameters at the middle of their ranges (block 10 for effect 5).
struct Parameters {
  int32_t freq, amp, block;
};
constexpr Parameters kMiddle[6] = {{},         {8, 52, 0},  {8, 52, 0},
                                   {8, 12, 0}, {2, 17, 12}, {2, 10, 10}};

// A 16:9 picture with a pattern, so the fit fills a 16:9 screen exactly.
class PatternLoader : public PictureLoader {
 public:
  bool load(const std::string&, Surface& out) override {
    out = Surface(480, 270);
    for (int y = 0; y < out.height(); ++y)
      for (int x = 0; x < out.width(); ++x) out.set(x, y, rgb(x, y, x ^ y));
    return true;
  }
};

class ZeroClock : public Clock {
 public:
  double seconds_since_midnight() override { return 0.0; }
};

// The one picture of PatternLoader, stretched over the whole screen.
inline Settings pattern_settings() {
  Settings settings;
  settings.Size_Mode = 3;
  settings.File_List.push_back("pattern");
  settings.File_Count = 1;
  settings.Play_Order = {0, 1};
  return settings;
}

// Holds `effect` with its middle parameters.
inline void use_middle_parameters(Tolvi_A& screen, int16_t effect) {
  screen.Effect_No = effect;
  screen.Wave_Freq = kMiddle[effect].freq;
  screen.Wave_Amp = kMiddle[effect].amp;
  screen.Block_Size = kMiddle[effect].block;
}

class CacheSweep {
 public:
  void run() {
    uint64_t sum = 0;
    for (std::size_t i = 0; i < words_.size(); i += kWordsPerLine) sum += words_[i];
    benchmark::DoNotOptimize(sum);
  }

 private:
  static constexpr std::size_t kWordsPerLine = 64 / sizeof(uint64_t);
  std::vector<uint64_t> words_ = std::vector<uint64_t>(kSweepBytes / sizeof(uint64_t), 1);
};

}  // namespace tolvi::bench
