// The second thread for a frame's copies, and the choice of whether to use it.
#include <gtest/gtest.h>

#include <atomic>

#include "saver/copy_workers.h"

namespace tolvi {
namespace {

TEST(CopyWorkers, EachRunMakesBothPartsBeforeItReturns) {
  struct Parts {
    std::atomic<int> made[2] = {0, 0};
  } parts;
  CopyWorkers workers;
  for (int run = 1; run <= 200; ++run) {
    workers.run(
        [](void* context, int part) {
          static_cast<Parts*>(context)->made[part].fetch_add(1, std::memory_order_relaxed);
        },
        &parts);
    ASSERT_EQ(parts.made[0].load(), run);
    ASSERT_EQ(parts.made[1].load(), run);
  }
}

TEST(WorkerChoice, TwoThreadsOnlyWhenTheyTakeAtMostTheShareOfOnesTime) {
  struct Case {
    double one, two;
    int chosen;
  };
  const Case cases[] = {{1.0, 0.50, 2}, {1.0, 0.55, 2}, {1.0, 0.60, 1}, {1.0, 1.2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.two);
    WorkerChoice choice;
    // The trials alternate; one slow frame of each (preempted) does not count.
    for (int frame = 0; frame < WorkerChoice::kTrials; ++frame) {
      const int threads = choice.next();
      EXPECT_EQ(threads, frame % 2 + 1);
      const double slow = frame < 2 ? 5.0 : 1.0;
      choice.took(threads, slow * (threads == 1 ? c.one : c.two));
    }
    EXPECT_EQ(choice.next(), c.chosen);
    choice.took(c.chosen, 100.0);  // later frames change nothing
    EXPECT_EQ(choice.next(), c.chosen);
    choice.restart();
    EXPECT_EQ(choice.next(), 1);
  }
}

}  // namespace
}  // namespace tolvi
