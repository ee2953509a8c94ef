// What changed in the show's last frames, so that a buffer the compositor has
// given back is brought up to the newest frame by writing only what it lacks,
// and the surface is damaged only where the new frame differs from the one it
// shows.
//
// Each frame gets a serial; a buffer remembers the serial of the frame it holds
// (its age, counted in frames). The part that changed since that frame is the
// union of the changed parts of the frames after it: the rows the saver said
// changed, across the frame's width. A frame at another place, of another size,
// over another background or from another surface changes the whole buffer, as
// does any frame more than kKept frames back.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pixel_rect.h"
#include "platform/surface.h"

namespace tolvi::wayland {

// A frame as it lies in the buffer: the surface it came from (compared, never
// read through), its place and size in the buffer's pixels, the colour around it.
struct FramePlace {
  const Surface* frame = nullptr;
  int left = 0, top = 0, width = 0, height = 0;
  Pixel background = 0;
  bool operator==(const FramePlace&) const = default;
};

// Where a buffer may differ from the newest frame.
struct StalePart {
  bool whole = false;  // anywhere: the background as well as the frame
  PixelRect rect;      // otherwise here (inside the frame), empty when nowhere
  bool empty() const { return !whole && rect.empty(); }
};

class FrameHistory {
 public:
  static constexpr int kKept = 8;

  // Buffers of this size from now on; nothing held before counts.
  void resize(int width, int height);
  // A new frame at `place`, where only the frame's rows [first_row, last_row) may
  // differ from the frame before, if that one had the same place.
  void add(const FramePlace& place, int first_row, int last_row);
  // The serial of the newest frame; 0 before the first.
  uint64_t newest() const { return newest_; }
  // Where a buffer holding frame `serial` (0: nothing) differs from the newest.
  StalePart since(uint64_t serial) const;
  // Brings `pixels` (a buffer of this size) from frame `held` to the newest one,
  // `frame`, and sets `held` to it.
  void fill(Pixel* pixels, uint64_t& held, const Surface& frame) const;
  // True when a frame at `place` would follow the newest one in the same buffers
  // at the same place, so that only its changed rows count.
  bool continues(const FramePlace& place) const {
    return !resized_ && newest_ != 0 && place == place_;
  }
  // The newest frame's part inside the buffer.
  PixelRect frame_rect() const;
  // The background everywhere in `pixels` (a buffer of this size) but the newest
  // frame's part.
  void fill_around(Pixel* pixels) const { fill_around(pixels, frame_rect()); }

 private:
  struct Change {
    bool whole = true;
    PixelRect rect;
  };
  void fill_around(Pixel* pixels, PixelRect inside) const;

  int width_ = 0;
  int height_ = 0;
  bool resized_ = true;
  FramePlace place_;
  uint64_t newest_ = 0;
  std::array<Change, kKept> changes_{};  // of frame s at s % kKept
};

}  // namespace tolvi::wayland
