/*
 * Hands out pixel memory the X server can read directly, or heap memory where sharing fails, and
 * draws images from the shared kind. A segment is in segments_ while its block is in use and moves
 * to spare_ when released, ready for the next block that fits. Drawing only queues a request, so
 * an image's memory must stay unchanged until wait_read has returned.
 */
#include "backends/x11/shm_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "backends/x11/x_error_trap.h"
#include "backends/x11/x_pixels.h"

namespace tolvi::x11 {

namespace {

// Attaches the segment on the server; a remote server refuses it with an error.
bool attach(::Display* display, XShmSegmentInfo& segment) {
  XErrorTrap trap(display);
  // A nonzero result only means the request was issued; the server's refusal arrives as an X
  // error, so the trap is asked as well.
  const bool sent = XShmAttach(display, &segment) != 0;
  return sent && !trap.failed();
}

}  // namespace

ShmPixelStorage::~ShmPixelStorage() {
  // The spare joins the list so that one loop detaches everything and a single round trip at the
  // end covers all the requests.
  if (spare_) segments_.push_back(std::move(spare_));
  for (const auto& segment : segments_) {
    XShmDetach(display_, segment.get());
    shmdt(segment->shmaddr);
  }
  if (!segments_.empty()) XSync(display_, False);
}

void ShmPixelStorage::detach(XShmSegmentInfo& segment) {
  XShmDetach(display_, &segment);
  XSync(display_, False);
  shmdt(segment.shmaddr);
}

void* ShmPixelStorage::allocate(std::size_t bytes) {
  if (XShmSegmentInfo* segment = unavailable_ ? nullptr : share(bytes)) return segment->shmaddr;
  // Zero bytes still yields a distinct block, of one byte. release finds no segment at a heap
  // address and so picks operator delete.
  return ::operator new(std::max<std::size_t>(bytes, 1));
}

XShmSegmentInfo* ShmPixelStorage::share(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  // A spare of 8 MB serves a request for 6 MB as it is, with no new attach; a request for 9 MB
  // goes on to make a new segment.
  if (spare_ && spare_bytes_ >= bytes) {
    segments_.push_back(std::move(spare_));
    spare_bytes_ = 0;
    return segments_.back().get();
  }
  if (!XShmQueryExtension(display_)) {
    unavailable_ = true;
    return nullptr;
  }
  auto segment = std::make_unique<XShmSegmentInfo>();
  segment->shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  // Running out of segments may pass, so unavailable_ stays false and the next allocate tries
  // again. A missing extension or a refused attach sets it for good.
  if (segment->shmid < 0) return nullptr;
  // This attachment must come before the removal mark: a marked segment with no attachment is
  // destroyed at once.
  void* address = shmat(segment->shmid, nullptr, 0);
  // Marked for removal at once, so the segment goes with the process whatever happens.
  shmctl(segment->shmid, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1)) return nullptr;
  segment->shmaddr = static_cast<char*>(address);
  segment->readOnly = True;
  if (!attach(display_, *segment)) {
    shmdt(address);
    unavailable_ = true;
    return nullptr;
  }
  segments_.push_back(std::move(segment));
  return segments_.back().get();
}

void ShmPixelStorage::release(void* pixels, std::size_t bytes) noexcept {
  // Called first, while the address is still valid, for heap and shared blocks alike.
  if (on_release) on_release(pixels);
  const auto found = std::find_if(segments_.begin(), segments_.end(),
                                  [&](const auto& s) { return s->shmaddr == pixels; });
  if (found == segments_.end()) return ::operator delete(pixels);
  std::unique_ptr<XShmSegmentInfo> segment = std::move(*found);
  segments_.erase(found);
  // With a 4 MB block coming back and an 8 MB spare, the block is dropped; a 10 MB block would
  // replace the spare.
  if (spare_ && spare_bytes_ >= bytes) {
    detach(*segment);  // the spare holds more
    return;
  }
  XSync(display_, False);  // the server has read the last of it
  if (spare_) detach(*spare_);
  spare_ = std::move(segment);
  spare_bytes_ = bytes;
}

XShmSegmentInfo* ShmPixelStorage::segment_of(const void* pixels) const {
  for (const auto& segment : segments_)
    if (segment->shmaddr == pixels) return segment.get();
  return nullptr;
}

std::unique_ptr<ShmImage> ShmImage::create(::Display* display, Visual* visual, int depth,
                                           XShmSegmentInfo* segment, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  std::unique_ptr<ShmImage> result(new ShmImage(display, segment));
  result->image_ =
      XShmCreateImage(display, visual, depth, ZPixmap, segment->shmaddr, segment, width, height);
  // On failure the half-built image is destroyed without touching the segment, because
  // own_storage_ is still null; the caller keeps it.
  if (result->image_ == nullptr || !has_surface_layout(result->image_, visual)) return nullptr;
  return result;
}

std::unique_ptr<ShmImage> ShmImage::create(::Display* display, Visual* visual, int depth, int width,
                                           int height) {
  if (width <= 0 || height <= 0) return nullptr;
  auto storage = std::make_unique<ShmPixelStorage>(display);
  // The cast comes first so the whole product is computed in size_t rather than int.
  const std::size_t bytes = static_cast<std::size_t>(width) * height * sizeof(Pixel);
  void* pixels = storage->allocate(bytes);
  XShmSegmentInfo* segment = storage->segment_of(pixels);
  if (segment == nullptr) {  // not shared: of no use here
    storage->release(pixels, bytes);
    return nullptr;
  }
  std::unique_ptr<ShmImage> result = create(display, visual, depth, segment, width, height);
  if (!result) {
    storage->release(pixels, bytes);
    return nullptr;
  }
  // Ownership passes only after success, so the failure path above releases the block exactly
  // once.
  result->own_storage_ = std::move(storage);
  result->own_bytes_ = bytes;
  return result;
}

ShmImage::~ShmImage() {
  wait_read();
  if (gc_ != nullptr) XFreeGC(display_, gc_);
  if (image_ != nullptr) {
    image_->data = nullptr;  // the segment's owner detaches it
    XDestroyImage(image_);
  }
  // Comes last: the release may free the segment record that segment_ and the XImage refer to.
  if (own_storage_) own_storage_->release(segment_->shmaddr, own_bytes_);
}

void ShmImage::copy_from(const Surface& frame) {
  wait_read();  // the server has read the last frame
  // The length comes from this image, so the frame must hold at least width() * height() pixels.
  std::memcpy(segment_->shmaddr, frame.pixels().data(),
              static_cast<std::size_t>(width()) * height() * sizeof(Pixel));
}

void ShmImage::put(Drawable drawable, int x, int y, int w, int h, int to_x, int to_y) {
  if (w <= 0 || h <= 0) return;
  // The first drawable fixes the context's root and depth; later drawables must share both.
  if (gc_ == nullptr) gc_ = XCreateGC(display_, drawable, 0, nullptr);
  XShmPutImage(display_, drawable, gc_, image_, x, y, to_x, to_y, static_cast<unsigned>(w),
               static_cast<unsigned>(h), False);
  // No completion event is requested (the False above), so this flag is what tells wait_read that
  // a round trip is due.
  in_flight_ = true;
}

void ShmImage::wait_read() {
  if (in_flight_) XSync(display_, False);
  in_flight_ = false;
}

}  // namespace tolvi::x11
