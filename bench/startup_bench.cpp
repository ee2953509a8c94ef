// Start-up costs at the catalogue's cap: scanning a folder of 32767 pictures,
// sorting them, and shuffling the play order.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "backends/posix/posix_file_system.h"
#include "startup/catalogue.h"
#include "startup/play_order.h"
#include "temp_folder.h"

namespace {

// Three independent benchmarks, each preparing its input before its timing loop. The scan reads a
// real folder, filled on first use and shared by later calls; the sort and the shuffle work on
// values in memory. Fixed seeds give the folder and the sort the same names in every run.
constexpr int kPictures = 32767;
constexpr const char* kExtensions[4] = {".bmp", ".gif", ".jpg", ".wmf"};

// A folder of kPictures one-byte pictures of the four kinds, made once per process.
struct FullFolder : tolvi::bench::TempFolder {
  FullFolder() {
    std::mt19937 gen(1);
    // The index keeps names distinct even if gen() repeats a number. Extensions go round by i % 4,
    // so 32767 files make 8192 of each kind except .wmf, which gets 8191.
    for (int i = 0; i < kPictures; ++i)
      add(std::to_string(gen()) + "_" + std::to_string(i) + kExtensions[i % 4], "x");
  }
};

const FullFolder& picture_folder() {
  // The library may call a benchmark function several times while settling on an iteration count;
  // the static spares those calls from refilling the folder.
  static const FullFolder folder;
  return folder;
}

void catalogue_scan(benchmark::State& state) {
  const std::string& folder = picture_folder().path();
  tolvi::Settings settings;
  settings.Kind_On = {1, 1, 1, 1};
  for (auto _ : state) {
    tolvi::Make_File_List(settings, folder, tolvi::posix_file_system());
    benchmark::DoNotOptimize(settings.File_Count);
  }
  if (settings.File_Count != kPictures) state.SkipWithError("catalogue is not full");
}

void catalogue_sort(benchmark::State& state) {
  tolvi::Settings settings;
  std::mt19937 gen(2);
  settings.File_Count = kPictures;
  for (int i = 0; i < kPictures; ++i)
    settings.File_List.push_back("/home/user/写真/" + std::to_string(gen()) + ".jpg");
  const auto unsorted = settings.File_List;
  for (auto _ : state) {
    state.PauseTiming();
    // The list is sorted in place, so without this copy every pass after the first would time
    // input already in order.
    settings.File_List = unsorted;
    state.ResumeTiming();
    tolvi::Sort_Files(settings);
  }
}

class SteadyTime final : public tolvi::Clock {
 public:
  // Each reading is a microsecond later than the last; from 30000 s, about 5.64e10 readings fit
  // before midnight.
  double seconds_since_midnight() override { return now_ += 1e-6; }

 private:
  double now_ = 30000.0;
};

void shuffle_order(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SteadyTime clock;
  tolvi::Random random(clock);
  std::vector<int16_t> order(n + 1);
  for (auto _ : state) {
    tolvi::shuffle(random, n, order.data());
    benchmark::DoNotOptimize(order.data());
  }
}

}  // namespace

BENCHMARK(catalogue_scan)->Name("catalogue/scan_32767_files")->Unit(benchmark::kMillisecond);
BENCHMARK(catalogue_sort)->Name("catalogue/sort_32767_paths")->Unit(benchmark::kMillisecond);
BENCHMARK(shuffle_order)
    ->Name("play_order/shuffle")
    ->Arg(5)
    ->Arg(300)
    ->Arg(kPictures)
    ->Unit(benchmark::kMicrosecond);
