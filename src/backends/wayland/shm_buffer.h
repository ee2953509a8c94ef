// A wl_shm buffer of 32-bit pixels (B, G, R, X in memory: the surface layout,
// wl_shm's XRGB8888) in memory of our own, shared with the compositor through a
// memfd; it knows whether the compositor still holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/surface.h"

struct wl_buffer;
struct wl_shm;

namespace tolvi::wayland {

class ShmBuffer {
 public:
  // Null when the memory cannot be had.
  static std::unique_ptr<ShmBuffer> create(wl_shm* shm, int width, int height);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  Pixel* pixels() const { return pixels_; }
  wl_buffer* buffer() const { return buffer_; }
  // Attached and committed, not yet released by the compositor: not to be written.
  bool held() const { return held_; }
  void set_held() { held_ = true; }

  // The serial of the frame it holds, 0 for none, and where that frame lies in
  // it (the owner's to keep; see frame_history.h).
  uint64_t frame_serial = 0;
  int frame_left = 0, frame_top = 0;
  // When it was last committed and given back (ReleaseTrace::now_us; stamped in
  // measurement builds only).
  int64_t committed_us = 0, released_us = 0;

 private:
  ShmBuffer() = default;
  static void on_release(void* self, wl_buffer*);

  int width_ = 0;
  int height_ = 0;
  std::size_t bytes_ = 0;
  Pixel* pixels_ = nullptr;
  wl_buffer* buffer_ = nullptr;
  bool held_ = false;
};

// A small buffer of one colour, for a viewport to stretch over an output; its
// middle kSolidInner x kSolidInner pixels are the viewport's source, so a
// compositor that filters while it scales finds the colour on every side of
// every pixel it samples (pixman's bilinear filter left the edges uncovered
// when the whole of a 1 x 1 buffer was stretched).
inline constexpr int kSolidSize = 4;
inline constexpr int kSolidInner = 2;
std::unique_ptr<ShmBuffer> solid_buffer(wl_shm* shm, Pixel color);

}  // namespace tolvi::wayland
