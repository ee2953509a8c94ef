/*
 * Splits a job between the calling thread and a lazily started helper, and picks one thread or two
 * from timed trial frames. The job, its context, the counters and the stop flag are shared under
 * mutex_. A job is pending while asked_ differs from the helper's own count.
 */
#include "saver/copy_workers.h"

namespace tolvi {

CopyWorkers::~CopyWorkers() {
  if (!helper_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  helper_.join();
}

bool CopyWorkers::worth_it() {
  // Asked once: the count is read from the system's files each time, a frame's
  // worth of system calls.
  static const bool two_cores = std::thread::hardware_concurrency() >= 2;
  return two_cores;
}

void CopyWorkers::run(Job job, void* context) {
  if (!helper_.joinable()) helper_ = std::thread([this] { serve(); });
  uint64_t ticket;
  {
    const std::lock_guard lock(mutex_);
    job_ = job;
    context_ = context;
    ticket = ++asked_;
  }
  wake_.notify_one();
  job(context, 0);
  std::unique_lock lock(mutex_);
  // Waiting on the ticket, not the bare signal, covers a helper that finishes first: the condition
  // already holds.
  done_.wait(lock, [&] { return finished_ == ticket; });
}

void CopyWorkers::serve() {
  uint64_t served = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || asked_ != served; });
    if (stopping_) return;
    served = asked_;
    const Job job = job_;
    void* const context = context_;
    lock.unlock();
    job(context, 1);
    lock.lock();
    finished_ = served;
    done_.notify_one();
  }
}

int WorkerChoice::next() const {
  if (frames_ < kTrials) return frames_ % 2 == 0 ? 1 : 2;
  // With a best of 10 ms on one thread, two are kept at 5 ms but not at 6.
  return best_[1] <= kShare * best_[0] ? 2 : 1;
}

void WorkerChoice::took(int threads, double seconds) {
  if (frames_ >= kTrials) return;
  ++frames_;
  double& best = best_[threads == 2 ? 1 : 0];
  if (seconds < best) best = seconds;
}

}  // namespace tolvi
