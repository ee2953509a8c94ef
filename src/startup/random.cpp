#include "startup/random.h"

#include <bit>
#include <cstdint>

namespace tolvi {

namespace {

constexpr uint32_t kMask24 = 0xFFFFFFu;
constexpr uint32_t kMultiplier = 0x43FD43FDu;
constexpr uint32_t kIncrement = 0xC39EC3u;
constexpr float kScale = 1.0f / 16777216.0f;

}  // namespace

void Random::Randomize() {
  // Fold the time's bit pattern into 16 bits and mix them into the middle of
  // the running state, so the same time does not restart the same sequence.
  const auto bits = std::bit_cast<uint64_t>(clock_.seconds_since_midnight());
  const auto folded = static_cast<uint32_t>(bits >> 32) ^ static_cast<uint32_t>(bits);
  const uint32_t mixed = ((folded & 0xFFFFu) ^ (folded >> 16)) << 8;
  state_ = (state_ & 0xFFu) | (mixed & 0xFFFF00u);
  state_ ^= static_cast<uint32_t>(bits) & 0xFFu;
  state_ &= kMask24;
}

float Random::Rnd() {
  state_ = (state_ * kMultiplier + kIncrement) & kMask24;
  return static_cast<float>(state_) * kScale;
}

}  // namespace tolvi
