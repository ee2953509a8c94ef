// When the compositor gives back the show's buffers, for measurement builds:
// whether the buffer with the newest frame was back by the time the next frame
// was made in a buffer (so that frame could be made over it), and how long after
// its commit a buffer came back, before or only after the commit that replaced it.
#pragma once

#include <cstdint>
#include <cstdio>

namespace tolvi::wayland {

class ShmBuffer;

class ReleaseTrace {
 public:
  // The time on the clock the buffers' releases are stamped with (ShmBuffer).
  static int64_t now_us();
  // A frame is about to be made in a buffer; `newest_free`: the one with the
  // newest frame is back.
  void lending(bool newest_free);
  // `buffer` is committed now, replacing `before` on the surface (null: none).
  void committing(ShmBuffer& buffer, const ShmBuffer* before);
  // One line: lends, how many found the newest back, the releases before and
  // after the next commit, the time from commit to release (mean, most).
  void print(std::FILE* out) const;

 private:
  uint64_t lends_ = 0;
  uint64_t newest_free_ = 0;
  uint64_t back_before_next_ = 0;  // released before the commit that replaced it
  uint64_t held_past_next_ = 0;
  double back_ms_sum_ = 0;
  double back_ms_most_ = 0;
};

}  // namespace tolvi::wayland
