// An XImage in memory shared with the X server (MIT-SHM), in the surface's
// pixel layout, put on a window without passing through the socket.
#pragma once

#include <memory>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "platform/surface.h"

namespace tolvi::gtk {

class ShmImage {
 public:
  // Null when the server has no shared memory or the visual does not store
  // pixels as B, G, R, X bytes.
  static std::unique_ptr<ShmImage> create(::Display* display, Visual* visual, int depth, int width,
                                          int height);
  ~ShmImage();
  ShmImage(const ShmImage&) = delete;
  ShmImage& operator=(const ShmImage&) = delete;

  int width() const { return image_->width; }
  int height() const { return image_->height; }
  // Waits until the server has finished reading the image, then copies `frame`
  // (of this image's size) into it.
  void copy_from(const Surface& frame);
  // The pixels, row by row, width() apart.
  const Pixel* pixels() const { return reinterpret_cast<const Pixel*>(image_->data); }
  // Puts the whole image at (x, y) of `drawable`; returns without waiting.
  void put(Drawable drawable, int x, int y);

 private:
  explicit ShmImage(::Display* display) : display_(display) {}

  ::Display* display_;
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{.shmseg = 0, .shmid = -1, .shmaddr = nullptr, .readOnly = False};
  bool attached_ = false;
  GC gc_ = nullptr;
  bool in_flight_ = false;
};

}  // namespace tolvi::gtk
