// The play order and its shuffle: a permutation every cycle, drawn exactly as
// the walk over the free items would draw it.
#include "startup/play_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tolvi {
namespace {

// The time of day advancing a little on every reading.
class TickingClock final : public Clock {
 public:
  explicit TickingClock(double start = 43200.25) : now_(start) {}
  double seconds_since_midnight() override { return now_ += 0.000731; }

 private:
  double now_;
};

// Draws from a fixed list, over and over.
class ScriptedRandom final : public Random {
 public:
  explicit ScriptedRandom(std::vector<float> draws) : Random(clock_), draws_(std::move(draws)) {}
  void Randomize() override { ++reseeds; }
  float Rnd() override { return draws_[next_++ % draws_.size()]; }
  int reseeds = 0;

 private:
  TickingClock clock_;
  std::vector<float> draws_;
  std::size_t next_ = 0;
};

// The shuffle as a plain walk over the taken-flags.
std::vector<int16_t> walk_shuffle(Random& random, int n) {
  std::vector<char> taken(n + 1, 0);
  std::vector<int16_t> order(n + 1, 0);
  int write = 0;
  for (int remaining = n; remaining > 0; --remaining) {
    random.Randomize();
    const int r = static_cast<int>(std::floor(random.Rnd() * static_cast<float>(remaining))) + 1;
    int seen = 0;
    for (int k = 1; k <= n; ++k) {
      if (taken[k] || ++seen < r) continue;
      taken[k] = 1;
      order[++write] = static_cast<int16_t>(k);
      break;
    }
  }
  return order;
}

bool is_permutation_of_1_to_n(const std::vector<int16_t>& order, int n) {
  std::vector<int16_t> sorted(order.begin() + 1, order.begin() + 1 + n);
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < n; ++i)
    if (sorted[i] != i + 1) return false;
  return true;
}

TEST(Shuffle, DrawsTheSameOrderAsTheWalkOverFreeItems) {
  for (const int n : {1, 2, 5, 7, 100, 1000, 32767}) {
    SCOPED_TRACE(n);
    TickingClock clock_a, clock_b;
    Random fast(clock_a), reference(clock_b);
    std::vector<int16_t> order(n + 1, 0);
    for (int cycle = 0; cycle < 3; ++cycle) {
      shuffle(fast, n, order.data());
      EXPECT_EQ(order, walk_shuffle(reference, n));
      EXPECT_TRUE(is_permutation_of_1_to_n(order, n));
    }
  }
}

TEST(Shuffle, ReseedsBeforeEveryDrawAndTakesTheRankedFreeItem) {
  // 0 takes the first free item, just below 1 the last, 0.5 the middle one.
  const std::pair<float, std::vector<int16_t>> cases[] = {
      {0.0f, {0, 1, 2, 3, 4, 5}},
      {std::nextafter(1.0f, 0.0f), {0, 5, 4, 3, 2, 1}},
      {0.5f, {0, 3, 4, 2, 5, 1}},
      {1.0f, {0, 5, 4, 3, 2, 1}},  // a draw that rounds up to the count still takes the last
  };
  for (const auto& [u, expected] : cases) {
    ScriptedRandom random({u});
    std::vector<int16_t> order(6, 0);
    shuffle(random, 5, order.data());
    EXPECT_EQ(order, expected) << u;
    EXPECT_EQ(random.reseeds, 5);
  }
}

TEST(MakeOrder, SequentialIsTheIdentityAndAnyOtherModeShuffles) {
  TickingClock clock;
  Random random(clock);
  Settings s;
  s.File_Count = 4;
  s.Play_Order.assign(5, 0);
  for (int cycle = 0; cycle < 2; ++cycle) {
    Make_Order(s, random);
    EXPECT_EQ(s.Play_Order, (std::vector<int16_t>{0, 1, 2, 3, 4}));
  }
  s.File_Count = 300;
  s.Play_Order.assign(301, 0);
  for (const int16_t mode : {1, 5, -1}) {
    s.Order_Mode = mode;
    Make_Order(s, random);
    EXPECT_TRUE(is_permutation_of_1_to_n(s.Play_Order, 300)) << mode;
    std::vector<int16_t> identity(301);
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_NE(s.Play_Order, identity) << mode;
  }
  s.File_Count = 1;
  Make_Order(s, random);
  EXPECT_EQ(s.Play_Order[1], 1);
}

TEST(Random, ValuesLieInTheUnitIntervalAndTheSameTimeDoesNotRestart) {
  class FixedClock final : public Clock {
    double seconds_since_midnight() override { return 1234.5; }
  } clock;
  Random random(clock);
  std::vector<float> draws;
  for (int i = 0; i < 1000; ++i) {
    random.Randomize();
    draws.push_back(random.Rnd());
    EXPECT_GE(draws.back(), 0.0f);
    EXPECT_LT(draws.back(), 1.0f);
  }
  std::sort(draws.begin(), draws.end());
  EXPECT_GT(std::unique(draws.begin(), draws.end()) - draws.begin(), 100);
}

}  // namespace
}  // namespace tolvi
