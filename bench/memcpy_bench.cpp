// The physical floor for a frame: a plain copy of one frame's bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void memcpy_frame(benchmark::State& state, int width, int height) {
  const auto bytes = static_cast<std::size_t>(width) * height * 4;
  std::vector<uint8_t> from(bytes, 1);
  std::vector<uint8_t> to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace

// Registered by name alone, so the names carry no argument suffix.
BENCHMARK_CAPTURE(memcpy_frame, 1920x1080, 1920, 1080)->Name("memcpy/1920x1080");
BENCHMARK_CAPTURE(memcpy_frame, 3840x2160, 3840, 2160)->Name("memcpy/3840x2160");
