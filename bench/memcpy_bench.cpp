// The physical floor for a frame: a plain copy of one frame's bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void memcpy_frame(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0)) * state.range(1) * 4;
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

BENCHMARK(memcpy_frame)->Name("memcpy/1920x1080")->Args({1920, 1080});
BENCHMARK(memcpy_frame)->Name("memcpy/3840x2160")->Args({3840, 2160});
