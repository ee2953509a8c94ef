/*
 * Runs a table of accepted and refused texts through parse_held_effect, comparing the four fields
 * only where a result is expected; a null pointer is tried apart from the table.
 */
#include "backends/glib/held_effect.h"

#include <gtest/gtest.h>

namespace tolvi::glib {
namespace {

struct HeldCase {
  const char* text;
  bool held;
  int effect, freq, amp, block;
};

TEST(HeldEffect, TakesThreeOrFourWholeNumbersWithAnEffectOfOneToFive) {
  const HeldCase cases[] = {
      {"4 2 17 12", true, 4, 2, 17, 12},
      {"  1 8 52 ", true, 1, 8, 52, 0},  // no block: the saver's own is kept
      {"5 4 15 26", true, 5, 4, 15, 26},
      {"0 8 52", false, 0, 0, 0, 0},
      {"6 8 52", false, 0, 0, 0, 0},
      {"3 8", false, 0, 0, 0, 0},
      {"3 8 12 x", false, 0, 0, 0, 0},
      {"3 8 12 4 9", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<HeldEffect> held = parse_held_effect(c.text);
    // A mismatch ends the whole test, leaving later rows unchecked.
    ASSERT_EQ(held.has_value(), c.held);
    // Refused rows stop here, so the zeros they list are never compared.
    if (!held) continue;
    EXPECT_EQ(held->effect, c.effect);
    EXPECT_EQ(held->freq, c.freq);
    EXPECT_EQ(held->amp, c.amp);
    EXPECT_EQ(held->block, c.block);
  }
  EXPECT_FALSE(parse_held_effect(nullptr).has_value());
}

}  // namespace
}  // namespace tolvi::glib
