#include "startup/play_order.h"

#include <cmath>
#include <vector>

namespace tolvi {

namespace {

// Counts of free items over a binary indexed tree, so the r-th free item is
// found in log n steps where a walk over the flags would take n.
class FreeItems {
 public:
  explicit FreeItems(int n) : tree_(static_cast<std::size_t>(n) + 1, 0) {
    for (int k = 1; k <= n; ++k) {
      tree_[k] += 1;
      const int parent = k + (k & -k);
      if (parent <= n) tree_[parent] += tree_[k];
    }
    top_ = 1;
    while (top_ * 2 <= n) top_ *= 2;
  }

  // Takes the r-th free item in ascending order (1-based) and returns it.
  int take(int r) {
    int position = 0;
    for (int step = top_; step > 0; step /= 2) {
      const int next = position + step;
      if (next < static_cast<int>(tree_.size()) && tree_[next] < r) {
        position = next;
        r -= tree_[next];
      }
    }
    const int item = position + 1;
    for (int k = item; k < static_cast<int>(tree_.size()); k += k & -k) tree_[k] -= 1;
    return item;
  }

 private:
  std::vector<int> tree_;
  int top_ = 1;
};

}  // namespace

void shuffle(Random& random, int n, int16_t* target) {
  if (n < 1) return;
  FreeItems free_items(n);
  int write_position = 0;
  for (int remaining = n; remaining > 0; --remaining) {
    random.Randomize();
    const float u = random.Rnd();
    int r = static_cast<int>(std::floor(u * static_cast<float>(remaining))) + 1;
    // In single precision u * remaining can round up to remaining itself.
    if (r > remaining) r = remaining;
    target[++write_position] = static_cast<int16_t>(free_items.take(r));
  }
}

void Make_Order(Settings& settings, Random& random) {
  const int n = settings.File_Count;
  if (static_cast<int>(settings.Play_Order.size()) < n + 1) settings.Play_Order.resize(n + 1);
  if (settings.Order_Mode == 0) {
    for (int i = 1; i <= n; ++i) settings.Play_Order[i] = static_cast<int16_t>(i);
    return;
  }
  shuffle(random, n, settings.Play_Order.data());
}

}  // namespace tolvi
