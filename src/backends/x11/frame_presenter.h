// Puts finished frames of a surface on a GTK window, one whole frame at a
// time, at most 60 frames a second on a clock of our own.
//
// Supports:
//  - the surface's pixels in memory shared with the X server (storage()), put
//    straight on the window with no copy on our side; the caller writes the
//    surface only between presents, all at once, so the shared memory always
//    holds the last whole frame, and a repaint in the middle of a frame (an
//    expose) puts that, straight after GTK's paint of the background;
//  - where the server cannot share memory, a copy of each frame in a cairo
//    surface painted by GTK;
//  - only the rows that changed, when the window already shows the rest;
//  - the area around the picture in the background colour;
//  - waiting without spinning for the frame's time (FrameSchedule: 60 frames a
//    second, a late frame at once). GDK's frame clock ticks only through the loop:
//    a tick that came while a frame was drawn ran in one of its yields, and the
//    present then waited for the next one, so frames a little slower than a
//    tick came at 30 a second. At most kPaintWaitMs for a paint when none comes
//    (window unmapped or not yet shown);
//  - being entered again by a handler that runs while it waits.
#pragma once

#include <cstdint>
#include <memory>

#include <gtk/gtk.h>

#include "backends/glib/frame_schedule.h"
#include "backends/glib/main_loop_yield.h"
#include "backends/x11/shm_image.h"
#include "platform/surface.h"

namespace tolvi::x11 {

class FramePresenter {
 public:
  // Draws on `widget` through its "draw" signal; `widget` must outlive this. With
  // `yield`, the yield of the loop the window's events come from, a frame's wait
  // for its time sleeps without a pass of the loop where nothing comes meanwhile
  // (MainLoopYield::wait_until), and every present that runs the loop marks it.
  explicit FramePresenter(GtkWidget* widget, glib::MainLoopYield* yield = nullptr);
  ~FramePresenter();
  FramePresenter(const FramePresenter&) = delete;
  FramePresenter& operator=(const FramePresenter&) = delete;

  // Where the presented surface should keep its pixels.
  PixelStorage& storage() { return storage_; }
  void set_background(Pixel color);
  // Where the next presented frame goes in the widget (may reach past its edges).
  void place(int left, int top);
  // Shows `frame`, whose pixels must stay as they are until the next present,
  // and waits for the frame's time. Returns once the server has read the frame.
  void present(const Surface& frame) { present(frame, 0, frame.height()); }
  // As present, where only rows [top, bottom) differ from the frame presented
  // last: when that frame is on the window from the same shared pixels at the
  // same place, only those rows are put.
  void present(const Surface& frame, int top, int bottom);

  uint64_t presents() const { return presents_; }
  uint64_t paints() const { return paints_; }

 private:
  struct Placement {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Placement&) const = default;
  };

  static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static void on_after_paint(GdkFrameClock* clock, gpointer self);
  void draw(cairo_t* cr);
  void follow_frame_clock();
  void put_front_after_paint();
  void paint_front(cairo_t* cr);
  // The image over the frame's shared pixels, or null when they are not shared.
  ShmImage* shared_image(const Surface& frame);
  // Rows [top, bottom) of the frame, as far as they lie inside the window.
  void put_shared(ShmImage& image, int top, int bottom);
  void copy_to_cairo(const Surface& frame);
  void forget(const void* pixels);
  // Runs the main loop, blocking, until `counter` reaches `wanted` or kPaintWaitMs pass.
  void wait_for(const uint64_t& counter, uint64_t wanted);
  // Until the monotonic clock reaches `time_us`, events running meanwhile.
  void wait_until(int64_t time_us);

  GtkWidget* widget_;
  glib::MainLoopYield* yield_;  // or null
  ShmPixelStorage storage_;
  gulong draw_handler_ = 0;
  Pixel background_ = 0;
  int next_left_ = 0;
  int next_top_ = 0;
  GdkFrameClock* frame_clock_ = nullptr;  // the widget's, whose after-paint we follow
  gulong after_paint_handler_ = 0;
  bool put_after_paint_ = false;            // a paint left the frame's place to the shared image
  Placement front_;                         // where the last presented frame lies
  Placement painted_;                       // where the last paint put it
  const Pixel* front_pixels_ = nullptr;     // the last presented frame, in shared memory
  std::unique_ptr<ShmImage> image_;         // over front_pixels_
  uint64_t image_serial_ = 0;               // counts the images made
  uint64_t shown_serial_ = 0;               // the image the window shows whole, or 0
  cairo_surface_t* cairo_front_ = nullptr;  // the last frame otherwise
  uint64_t presents_ = 0;
  uint64_t paints_ = 0;
  glib::FrameSchedule schedule_;
};

}  // namespace tolvi::x11
