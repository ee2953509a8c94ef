// The pseudo-random generator: single-precision values in [0, 1), re-seeded
// from the time of day, the seed mixing into the running state.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace tolvi {

class Random {
 public:
  explicit Random(Clock& clock) : clock_(clock) {}
  virtual ~Random() = default;
  // Re-seeds from the time of day; the same time does not restart the same sequence.
  virtual void Randomize();
  // The next value u, 0 <= u < 1. Virtual so that tests can script the draws.
  virtual float Rnd();

 private:
  Clock& clock_;
  uint32_t state_ = 0x50000;
};

}  // namespace tolvi
