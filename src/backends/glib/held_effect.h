// Measurement builds only: the saver told from its environment to hold one
// effect with given parameters (and, if asked, a fixed number of copy threads
// and one set of copy kernels), so that a measuring run sees that effect's
// frames alone. Its settings give it an interval long enough that no change-over
// comes.
//
//   TOLVI_HOLD_EFFECT="EFFECT FREQ AMP [BLOCK]"   (e.g. "4 2 17 12")
//   TOLVI_COPY_WORKERS=1 or 2
//   TOLVI_COPY_KERNELS=sse2 or avx2
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tolvi {

class Tolvi_A;

namespace glib {

struct HeldEffect {
  int16_t effect = 0;
  int32_t freq = 0, amp = 0, block = 0;
  int workers = 0;      // 0: the saver's own choice
  std::string kernels;  // empty: the widest this processor runs
};

// The effect held by TOLVI_HOLD_EFFECT's text, or none when it is not four or
// three whole numbers with an effect of 1 to 5.
std::optional<HeldEffect> parse_held_effect(const char* text);
// Reads the environment and, where an effect is held, sets it on `saver` (after
// its load chose its own, before the first frame). Returns whether it did.
bool hold_effect_from_environment(Tolvi_A& saver);

}  // namespace glib
}  // namespace tolvi
