// A second thread for a frame's copies, kept for the whole show: each frame's
// copies are split in two by destination rows, the helper makes one part while
// the caller makes the other, and the call returns only when both are made, so
// the frame is whole before it is shown and the saver still draws one frame at
// a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tolvi {

class CopyWorkers {
 public:
  // The job's two parts: 0 (made by the caller) and 1 (by the helper).
  using Job = void (*)(void* context, int part);

  CopyWorkers() = default;
  CopyWorkers(const CopyWorkers&) = delete;
  CopyWorkers& operator=(const CopyWorkers&) = delete;
  ~CopyWorkers();

  // True where the processor has a second core to lend.
  static bool worth_it();
  // Runs both parts of the job and returns when both are done. The helper
  // thread is started at the first call.
  void run(Job job, void* context);

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::thread helper_;
  Job job_ = nullptr;
  void* context_ = nullptr;
  uint64_t asked_ = 0, finished_ = 0;  // jobs handed to the helper, and made by it
  bool stopping_ = false;
};

// Whether two threads are worth their CPU for one kind of frame: the first few
// frames after each start alternate between one thread and two, timed by the
// clock on the wall; two are kept only when their best frame took at most
// kShare of one thread's best, so that the CPU of both together (about twice
// their time) stays within 10 % of one thread's.
class WorkerChoice {
 public:
  static constexpr double kShare = 0.55;
  static constexpr int kTrials = 8;

  // Starts the trials afresh (a new picture, effect or size).
  void restart() { *this = WorkerChoice(); }
  // The number of threads for the next frame.
  int next() const;
  // The frame made with `threads` took this long.
  void took(int threads, double seconds);

 private:
  int frames_ = 0;
  double best_[2] = {1e30, 1e30};  // for one thread and for two
};

}  // namespace tolvi
