/*
 * Shows frames on a window by the cheapest route open: an image over the frame's own shared
 * pixels, else a shared copy, else a plain image. A present picks the image, fills the
 * surroundings, puts the frame and waits for the next one's time. What was put last is remembered,
 * so that a repaint can put it again and a later present can send just the changed rows. The wait
 * may let handlers present again, so this state is settled before it starts.
 */
#include "backends/x11/x_window_presenter.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>

#include "backends/glib/main_loop_yield.h"
#include "backends/x11/x_pixels.h"

namespace tolvi::x11 {

namespace {

void destroy_image(XImage*& image) {
  if (image == nullptr) return;
  XDestroyImage(image);  // frees the pixels too
  image = nullptr;
}

}  // namespace

XWindowPresenter::XWindowPresenter(::Display* display, Window window, Visual* visual, int depth,
                                   int width, int height, glib::MainLoopYield* yield)
    : display_(display),
      window_(window),
      yield_(yield),
      visual_(visual),
      depth_(depth),
      width_(width),
      height_(height),
      gc_(XCreateGC(display, window, 0, nullptr)),
      storage_(display) {
  // Drops the image over a released block, so that no later put reads from it; the next present
  // then sends its frame whole.
  storage_.on_release = [this](const void* pixels) {
    if (!over_frame_ || over_frame_->segment()->shmaddr != pixels) return;
    if (front_image_ == over_frame_.get()) front_image_ = nullptr;
    over_frame_.reset();
    front_whole_ = false;
  };
}

XWindowPresenter::~XWindowPresenter() {
  // storage_ outlives over_frame_ in member destruction, so a release reported that late would
  // reach a dead member through `this`.
  storage_.on_release = nullptr;
  destroy_image(plain_);
  over_frame_.reset();
  shared_.reset();
  XFreeGC(display_, gc_);
}

void XWindowPresenter::set_background(Pixel colour) {
  // Painted with the first frame: until then the window (the root, perhaps)
  // still holds the desktop that the show may read.
  background_ = visual_pixel(visual_, colour);
  background_painted_ = false;
}

void XWindowPresenter::place(int left, int top) {
  // Kept apart from front_ until the next present, so a repaint in between still puts the old
  // frame where it was.
  next_left_ = left;
  next_top_ = top;
}

void XWindowPresenter::resize(int width, int height) {
  width_ = width;
  height_ = height;
  background_painted_ = false;
}

void XWindowPresenter::repaint() {
  background_painted_ = false;
  fill_around_front();
  put_front();
  XFlush(display_);
}

void XWindowPresenter::present(const Surface& frame, int top, int bottom) {
  const Placement placement{next_left_, next_top_, frame.width(), frame.height()};
  // A frame that moved or shrank uncovers window area that needs the background again.
  if (placement != front_) background_painted_ = false;
  // Read before the next lines overwrite both values it depends on.
  const bool was_whole = placement == front_ && front_whole_;
  front_ = placement;
  front_whole_ = false;
  image_made_ = false;
  if (frame.width() > 0 && frame.height() > 0) upload(frame);
  fill_around_front();
  // Only the rows that changed, when the window shows the last frame from the same pixels.
  const bool rows_only =
      was_whole && !image_made_ && front_image_ != nullptr && front_image_ == over_frame_.get();
  // With rows 100 to 200 changed, 100 rows go out; otherwise INT_MAX is cut to the frame's height.
  put_front(rows_only ? top : 0, rows_only ? bottom : INT_MAX);
  front_whole_ = front_image_ != nullptr && front_image_ == over_frame_.get();
  // Taken before waiting for the server, so its reading time does not shift the time given to the
  // schedule.
  const int64_t ready_us = g_get_monotonic_time();
  // A shared put goes out with its wait, in one write: the server is woken once.
  if (front_image_ != nullptr)
    front_image_->wait_read();
  else
    XFlush(display_);
  wait_for_next_frame(ready_us);
}

ShmImage* XWindowPresenter::image_over(const Surface& frame) {
  XShmSegmentInfo* segment = storage_.segment_of(frame.pixels().data());
  if (segment == nullptr) return nullptr;
  if (!over_frame_ || over_frame_->segment() != segment || over_frame_->width() != frame.width() ||
      over_frame_->height() != frame.height()) {
    over_frame_ =
        ShmImage::create(display_, visual_, depth_, segment, frame.width(), frame.height());
    // The window has not shown this image yet, so a put of the changed rows alone would leave old
    // pixels in the others.
    image_made_ = true;
  }
  return over_frame_.get();
}

void XWindowPresenter::upload(const Surface& frame) {
  front_image_ = image_over(frame);
  if (front_image_ != nullptr) return;  // shown from its own pixels
  if (!shared_unavailable_ &&
      (!shared_ || shared_->width() != frame.width() || shared_->height() != frame.height())) {
    shared_ = ShmImage::create(display_, visual_, depth_, frame.width(), frame.height());
    // One failed creation rules out the shared copy for this presenter's lifetime; later frames go
    // straight to the plain image.
    shared_unavailable_ = shared_ == nullptr;
  }
  if (shared_) {
    shared_->copy_from(frame);
    front_image_ = shared_.get();
    return;
  }
  if (plain_ == nullptr || plain_->width != frame.width() || plain_->height != frame.height()) {
    destroy_image(plain_);
    plain_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                          static_cast<unsigned>(frame.width()),
                          static_cast<unsigned>(frame.height()), 32, 0);
    if (plain_ == nullptr) return;
    // The row length is known only once Xlib has made the image. The pixels come from malloc
    // because XDestroyImage frees them.
    plain_->data = static_cast<char*>(
        std::malloc(static_cast<std::size_t>(plain_->bytes_per_line) * plain_->height));
  }
  copy_to_image(frame, plain_, visual_);
}

void XWindowPresenter::put_front(int top, int bottom) {
  if (front_.width <= 0 || front_.height <= 0) return;
  if (front_image_ != nullptr) {
    top = std::max(top, 0);
    bottom = std::min(bottom, front_.height);
    front_image_->put(window_, 0, top, front_.width, bottom - top, front_.left, front_.top + top);
    return;
  }
  if (plain_ == nullptr) return;
  // Ignores the row range: partial puts are asked for only with over_frame_, so here the range is
  // the whole frame.
  XPutImage(display_, window_, gc_, plain_, 0, 0, front_.left, front_.top,
            static_cast<unsigned>(plain_->width), static_cast<unsigned>(plain_->height));
}

// The window outside the frame, as at most four bands: above, below, left, right.
void XWindowPresenter::fill_around_front() {
  if (background_painted_) return;
  background_painted_ = true;
  XSetForeground(display_, gc_, background_);
  // In an 800 by 600 window, a 640 by 480 frame at (80, 60) gives edges 60, 540, 80 and 720: two
  // bands of 800 by 60 and two of 80 by 480. The lower limits of bottom and right keep them from
  // passing top and left, so with a frame wholly outside, or none yet, the bands still cover the
  // window.
  const int top = std::clamp(front_.top, 0, height_);
  const int bottom = std::clamp(front_.top + front_.height, top, height_);
  const int left = std::clamp(front_.left, 0, width_);
  const int right = std::clamp(front_.left + front_.width, left, width_);
  const auto fill = [&](int x, int y, int w, int h) {
    if (w > 0 && h > 0)
      XFillRectangle(display_, window_, gc_, x, y, static_cast<unsigned>(w),
                     static_cast<unsigned>(h));
  };
  fill(0, 0, width_, top);
  fill(0, bottom, width_, height_ - bottom);
  fill(0, top, left, bottom - top);
  fill(right, top, width_ - right, bottom - top);
}

void XWindowPresenter::wait_for_next_frame(int64_t ready_us) {
  const int64_t due = schedule_.take(ready_us);
  // Without a yield to sleep through, the main loop itself runs until the due time.
  if (yield_ != nullptr) return yield_->wait_until(due);
  glib::run_loop_until_time(due);
}

}  // namespace tolvi::x11
