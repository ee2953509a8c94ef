// Frame counts of the saver, per effect, for measurement builds: frames,
// wall time and the process's CPU time between successive presents, and of that
// the part spent making the frame's copies and the part spent presenting.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

namespace tolvi::glib {

class FrameStats {
 public:
  // The frame's copies are made from now until its present begins.
  void copies_began();
  // A present starts now.
  void present_began();
  // A frame of `effect` (1 to 5; anything else counts as 0) was presented now.
  void frame_presented(int effect);
  // One line per effect seen: frames, frames per second, CPU share of one core,
  // milliseconds per frame spent making the copies and presenting (wall and CPU;
  // CPU of every thread), and the stalls: gaps
  // between frames of more than kStallSeconds (a change-over holds the show while
  // its picture loads) and the time they took.
  void print(std::FILE* out) const;

 private:
  static constexpr double kStallSeconds = 2.0 / 60;

  struct Span {
    uint64_t frames = 0;
    uint64_t stalls = 0;
    double stalled = 0;  // wall time of the stalls
    double wall = 0;
    double cpu = 0;
    double presenting = 0;      // wall time inside present
    double presenting_cpu = 0;  // CPU time inside present
    double copying = 0;         // wall time making the copies
    double copying_cpu = 0;     // CPU time making the copies
  };
  std::array<Span, 6> spans_{};
  double last_wall_ = -1;
  double last_cpu_ = 0;
  double present_began_ = 0;
  double present_began_cpu_ = 0;
  double copies_began_ = -1;  // none this frame
  double copies_began_cpu_ = 0;
};

}  // namespace tolvi::glib
