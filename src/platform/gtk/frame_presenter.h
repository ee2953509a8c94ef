// Puts finished frames of a surface on a GTK window, one whole frame at a
// time, paced by the window's frame clock.
//
// Supports:
//  - a front buffer on the X server holding the last presented frame, so a
//    repaint in the middle of a frame (an expose) never shows a half-drawn one;
//  - the area around the picture in the background colour;
//  - waiting without spinning until the frame has been painted, at most
//    kPaintWaitMs when no paint comes (window unmapped or not yet shown);
//  - being entered again by a handler that runs while it waits.
#pragma once

#include <cstdint>

#include <gtk/gtk.h>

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
  static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer self);
  void draw(cairo_t* cr);
  void upload(const Surface& frame);
  void wait_for_paint(uint64_t wanted);

  GtkWidget* widget_;
  gulong draw_handler_ = 0;
  Pixel background_ = 0;
  int next_left_ = 0;
  int next_top_ = 0;
  cairo_surface_t* front_ = nullptr;  // last presented frame, on the X server
  int front_width_ = 0;
  int front_height_ = 0;
  int front_left_ = 0;
  int front_top_ = 0;
  uint64_t presents_ = 0;
  uint64_t paints_ = 0;
};

}  // namespace tolvi::gtk
