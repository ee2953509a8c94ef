// The dialog's folder scan over a real folder of many pictures: the twelve
// listings with their attribute look-ups, and the look-up of every name found
// that fills the list.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "backends/posix/posix_file_system.h"
#include "settings_dialog/folder_scan.h"
#include "startup/catalogue.h"
#include "temp_folder.h"

namespace {

class QuietProgress : public tolvi::ScanProgress {
 public:
  void show_count(int16_t count) override { benchmark::DoNotOptimize(count); }
  void yield() override {}
  void report_error(const std::string&) override {}
};

void BM_FolderScan(benchmark::State& state) {
  // A folder of empty .bmp files.
  const tolvi::bench::TempFolder folder;
  for (int i = 0; i < state.range(0); ++i) folder.add("p" + std::to_string(i) + ".bmp", "");
  tolvi::FileSystem& files = tolvi::posix_file_system();
  QuietProgress progress;
  std::vector<std::string> list;
  for (auto _ : state) {
    int16_t count = 0;
    for (const int attribute : tolvi::kPassAttributes)
      for (const char* kind : tolvi::kKindPatterns)
        tolvi::Scan_Folder(folder.path() + kind, static_cast<int16_t>(attribute), {list, count},
                           files, progress);
    for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(tolvi::listed_name(list[i], files));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FolderScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
