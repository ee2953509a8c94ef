// Pixel memory shared with the X server (MIT-SHM), and images over it that are
// put on a window without passing through the socket or being copied first.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "platform/pixel_storage.h"
#include "platform/surface.h"

namespace tolvi::x11 {

// A PixelStorage whose memory the X server reads too, where it can; the heap
// where it cannot (a remote server, no extension). The last segment given back is
// kept, still shared, for the next block it can hold: a surface resized back and
// forth (the saver's Display, picture after picture) takes no new segment, no round
// trip to attach one and no fresh pages each time.
class ShmPixelStorage final : public PixelStorage {
 public:
  explicit ShmPixelStorage(::Display* display) : display_(display) {}
  ~ShmPixelStorage() override;
  ShmPixelStorage(const ShmPixelStorage&) = delete;
  ShmPixelStorage& operator=(const ShmPixelStorage&) = delete;

  void* allocate(std::size_t bytes) override;
  void release(void* pixels, std::size_t bytes) noexcept override;

  // The shared segment that starts at `pixels`, or null.
  XShmSegmentInfo* segment_of(const void* pixels) const;
  // Told of every block of memory just before it is given back.
  std::function<void(const void* pixels)> on_release;

 private:
  XShmSegmentInfo* share(std::size_t bytes);
  void detach(XShmSegmentInfo& segment);

  ::Display* display_;
  bool unavailable_ = false;
  std::vector<std::unique_ptr<XShmSegmentInfo>> segments_;
  std::unique_ptr<XShmSegmentInfo> spare_;  // given back, still attached
  std::size_t spare_bytes_ = 0;
};

// An XImage of width x height pixels over a shared segment, in the surface's
// pixel layout (B, G, R, X).
class ShmImage {
 public:
  // Null when the visual does not store pixels as B, G, R, X bytes.
  static std::unique_ptr<ShmImage> create(::Display* display, Visual* visual, int depth,
                                          XShmSegmentInfo* segment, int width, int height);
  // An image with shared memory of its own, which the caller fills with
  // copy_from; null also when the server shares no memory.
  static std::unique_ptr<ShmImage> create(::Display* display, Visual* visual, int depth, int width,
                                          int height);
  ~ShmImage();
  ShmImage(const ShmImage&) = delete;
  ShmImage& operator=(const ShmImage&) = delete;

  int width() const { return image_->width; }
  int height() const { return image_->height; }
  const XShmSegmentInfo* segment() const { return segment_; }
  // Puts the part [x, x + w) x [y, y + h) of the image at (to_x, to_y) of
  // `drawable`; returns without waiting. The request is only queued: it goes
  // out with the connection's next flush, or with wait_read's request in the
  // same write (the server is then woken once for both).
  void put(Drawable drawable, int x, int y, int w, int h, int to_x, int to_y);
  // The whole image at (to_x, to_y).
  void put(Drawable drawable, int to_x, int to_y) {
    put(drawable, 0, 0, width(), height(), to_x, to_y);
  }
  // Returns once the server has read what was put.
  void wait_read();
  // Waits until the server has read the last frame, then copies `frame` (of
  // this image's size) into the image's own memory.
  void copy_from(const Surface& frame);

 private:
  ShmImage(::Display* display, XShmSegmentInfo* segment) : display_(display), segment_(segment) {}

  ::Display* display_;
  XShmSegmentInfo* segment_;
  XImage* image_ = nullptr;
  GC gc_ = nullptr;
  bool in_flight_ = false;
  std::unique_ptr<ShmPixelStorage> own_storage_;  // of an image with memory of its own
  std::size_t own_bytes_ = 0;
};

}  // namespace tolvi::x11
