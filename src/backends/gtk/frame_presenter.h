// Puts finished frames of a surface on a GTK window, one whole frame at a
// time, paced by the window's frame clock.
//
// Supports:
//  - a front buffer holding the last presented frame, so a repaint in the
//    middle of a frame (an expose) never shows a half-drawn one: an image in
//    memory shared with the X server, put straight on the window, or where
//    the server cannot share memory a cairo surface painted by GTK;
//  - the area around the picture in the background colour;
//  - waiting without spinning for the frame clock's next frame, at most
//    kPaintWaitMs when no paint comes (window unmapped or not yet shown);
//  - being entered again by a handler that runs while it waits.
#pragma once

#include <cstdint>
#include <memory>

#include <gtk/gtk.h>

#include "backends/gtk/shm_image.h"
#include "platform/surface.h"

namespace tolvi::gtk {

class FramePresenter {
 public:
  // Draws on `widget` through its "draw" signal; `widget` must outlive this.
  explicit FramePresenter(GtkWidget* widget);
  ~FramePresenter();
  FramePresenter(const FramePresenter&) = delete;
  FramePresenter& operator=(const FramePresenter&) = delete;

  void set_background(Pixel color);
  // Where the next presented frame goes in the widget (may reach past its edges).
  void place(int left, int top);
  // Copies `frame` to the front buffer, asks for a paint and waits for it.
  void present(const Surface& frame);

  uint64_t presents() const { return presents_; }
  uint64_t paints() const { return paints_; }

 private:
  struct Placement {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Placement&) const = default;
  };

  static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean on_tick(GtkWidget* widget, GdkFrameClock* clock, gpointer self);
  void draw(cairo_t* cr);
  void paint_front(cairo_t* cr);
  bool upload_shared(const Surface& frame);
  void upload_cairo(const Surface& frame);
  // Runs the main loop, blocking, until `counter` reaches `wanted` or kPaintWaitMs pass.
  void wait_for(const uint64_t& counter, uint64_t wanted);

  GtkWidget* widget_;
  gulong draw_handler_ = 0;
  Pixel background_ = 0;
  int next_left_ = 0;
  int next_top_ = 0;
  guint tick_callback_ = 0;
  Placement front_;                   // where the last presented frame lies
  Placement painted_;                 // where the last paint put it
  std::unique_ptr<ShmImage> shared_;  // the last frame, when the server shares memory
  bool shared_unavailable_ = false;
  cairo_surface_t* cairo_front_ = nullptr;  // the last frame otherwise
  uint64_t presents_ = 0;
  uint64_t paints_ = 0;
  uint64_t ticks_ = 0;
};

}  // namespace tolvi::gtk
