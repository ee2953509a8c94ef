#include "backends/gtk/shm_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

#include "backends/gtk/x_error_trap.h"
#include "backends/gtk/x_pixels.h"

namespace tolvi::gtk {

namespace {

// Attaches the segment on the server; a remote server refuses it with an error.
bool attach(::Display* display, XShmSegmentInfo& segment) {
  XErrorTrap trap(display);
  const bool sent = XShmAttach(display, &segment) != 0;
  return sent && !trap.failed();
}

}  // namespace

std::unique_ptr<ShmImage> ShmImage::create(::Display* display, Visual* visual, int depth, int width,
                                           int height) {
  if (width <= 0 || height <= 0 || !XShmQueryExtension(display)) return nullptr;
  std::unique_ptr<ShmImage> result(new ShmImage(display));
  // The image keeps a pointer to the segment record: it must be the member.
  XShmSegmentInfo& segment = result->segment_;
  result->image_ =
      XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &segment, width, height);
  XImage* image = result->image_;
  if (image == nullptr || !has_surface_layout(image, visual)) return nullptr;
  segment.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
  if (segment.shmid < 0) return nullptr;
  void* address = shmat(segment.shmid, nullptr, 0);
  // Marked for removal at once, so the segment goes with the process whatever happens.
  shmctl(segment.shmid, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1)) return nullptr;
  segment.shmaddr = image->data = static_cast<char*>(address);
  segment.readOnly = True;
  result->attached_ = attach(display, segment);
  if (!result->attached_) return nullptr;
  return result;
}

ShmImage::~ShmImage() {
  if (attached_) {
    XShmDetach(display_, &segment_);
    XSync(display_, False);
  }
  if (gc_ != nullptr) XFreeGC(display_, gc_);
  if (segment_.shmaddr != nullptr) shmdt(segment_.shmaddr);
  if (image_ != nullptr) {
    image_->data = nullptr;
    XDestroyImage(image_);
  }
}
void ShmImage::copy_from(const Surface& frame) {
  if (in_flight_) XSync(display_, False);  // the server has read the last frame
  in_flight_ = false;
  std::memcpy(image_->data, frame.row(0), static_cast<size_t>(width()) * height() * 4);
}

void ShmImage::put(Drawable drawable, int x, int y) {
  if (gc_ == nullptr) gc_ = XCreateGC(display_, drawable, 0, nullptr);
  XShmPutImage(display_, drawable, gc_, image_, 0, 0, x, y, static_cast<unsigned>(width()),
               static_cast<unsigned>(height()), False);
  XFlush(display_);
  in_flight_ = true;
}

}  // namespace tolvi::gtk
