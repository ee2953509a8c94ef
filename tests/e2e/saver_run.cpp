/*
 * Records the succession of colours that one screen pixel goes through during a saver run, and
 * provides the fixed pause for tests that have no condition to wait for.
 */
#include "saver_run.h"

#include <chrono>
#include <thread>

namespace tolvi::e2e {

std::vector<uint32_t> SaverRun::colour_runs(int sx, int sy, size_t count, uint32_t skip,
                                            double seconds) {
  std::vector<uint32_t> runs;
  x.wait_until(
      [&] {
        const uint32_t c = x.pixel(sx, sy);
        if (c != skip && (runs.empty() || runs.back() != c)) runs.push_back(c);
        return runs.size() >= count;
      },
      seconds);
  return runs;
}

void pause_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace tolvi::e2e
