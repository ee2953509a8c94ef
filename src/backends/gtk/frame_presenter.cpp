/*
 * Keeps a copy of the last frame and brings it to the window by one of two routes. present()
 * stores the placement and pixels, then either puts the shared image straight on the window or
 * queues a GTK repaint, which reaches draw() through the "draw" signal. Both routes end in
 * wait_for(), which runs the main loop until the tick or paint counter moves. A place() call takes
 * effect only at the next present().
 */
#include "backends/gtk/frame_presenter.h"

#include <gdk/gdkx.h>

#include "backends/gtk/cairo_pixels.h"
#include "backends/gtk/main_loop_yield.h"

namespace tolvi::gtk {

namespace {

// Longest wait for a frame: a window that is not mapped gets no paint and
// may get no frame-clock tick, and the caller must go on drawing all the same.
constexpr guint kPaintWaitMs = 50;

}  // namespace

FramePresenter::FramePresenter(GtkWidget* widget) : widget_(widget) {
  gtk_widget_set_app_paintable(widget_, TRUE);
  draw_handler_ = g_signal_connect(widget_, "draw", G_CALLBACK(on_draw), this);
  tick_callback_ = gtk_widget_add_tick_callback(widget_, on_tick, this, nullptr);
}

// Both callbacks carry a raw pointer to this object, so they are removed before it goes; this is
// why the widget must still exist here.
FramePresenter::~FramePresenter() {
  gtk_widget_remove_tick_callback(widget_, tick_callback_);
  g_signal_handler_disconnect(widget_, draw_handler_);
  if (cairo_front_ != nullptr) cairo_surface_destroy(cairo_front_);
}

void FramePresenter::set_background(Pixel color) {
  background_ = color;
  // The background is set on the GdkWindow, which exists only once the widget is realized.
  if (!gtk_widget_get_realized(widget_)) gtk_widget_realize(widget_);
  // The server fills the window in this colour before any paint of ours.
  const UnitRgb c = unit_rgb(color);
  const GdkRGBA rgba{c.red, c.green, c.blue, 1.0};
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_rgba(gtk_widget_get_window(widget_), &rgba);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_queue_draw(widget_);
}

void FramePresenter::place(int left, int top) {
  next_left_ = left;
  next_top_ = top;
}

void FramePresenter::present(const Surface& frame) {
  ++presents_;
  if (!gtk_widget_get_realized(widget_)) gtk_widget_realize(widget_);
  front_ = {next_left_, next_top_, frame.width(), frame.height()};
  const bool empty = frame.width() <= 0 || frame.height() <= 0;
  const bool shared = !empty && upload_shared(frame);
  if (!empty && !shared) upload_cairo(frame);
  // A direct put leaves the surroundings untouched, so it is allowed only where the last paint put
  // a frame of the same place and size. Moving a frame from left 0 to left 10 this way would leave
  // a strip of the old one, 10 pixels wide.
  if (shared && front_ == painted_) {
    // Same place as the last paint: straight onto the window, paced by the clock.
    shared_->put(GDK_WINDOW_XID(gtk_widget_get_window(widget_)), front_.left, front_.top);
    wait_for(ticks_, ticks_ + 1);
    return;
  }
  // A new place (or no shared memory): GTK repaints the window, background included.
  const uint64_t wanted = paints_ + 1;
  gtk_widget_queue_draw(widget_);
  // The counter is passed by reference, so the wait sees draw() raise it while the loop runs.
  wait_for(paints_, wanted);
}

bool FramePresenter::upload_shared(const Surface& frame) {
  if (shared_unavailable_) return false;
  if (!shared_ || shared_->width() != frame.width() || shared_->height() != frame.height()) {
    // The old image is released before one of the new size is created.
    shared_.reset();
    GdkWindow* window = gtk_widget_get_window(widget_);
    GdkVisual* visual = gdk_window_get_visual(window);
    shared_ = ShmImage::create(GDK_WINDOW_XDISPLAY(window), GDK_VISUAL_XVISUAL(visual),
                               gdk_visual_get_depth(visual), frame.width(), frame.height());
    if (!shared_) {
      // One failed creation settles it: later frames go through cairo without asking the server
      // again.
      shared_unavailable_ = true;
      return false;
    }
  }
  shared_->copy_from(frame);
  return true;
}

void FramePresenter::upload_cairo(const Surface& frame) {
  if (cairo_front_ == nullptr || cairo_image_surface_get_width(cairo_front_) != frame.width() ||
      cairo_image_surface_get_height(cairo_front_) != frame.height()) {
    if (cairo_front_ != nullptr) cairo_surface_destroy(cairo_front_);
    cairo_front_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, frame.width(), frame.height());
  }
  cairo_surface_t* image = wrap_pixels(frame);
  cairo_t* cr = cairo_create(cairo_front_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(image);
}

void FramePresenter::wait_for(const uint64_t& counter, uint64_t wanted) {
  // The time limit also ends the wait, so present() may return before the frame was painted.
  run_loop_until([&] { return counter >= wanted; }, kPaintWaitMs);
}

gboolean FramePresenter::on_draw(GtkWidget*, cairo_t* cr, gpointer self) {
  static_cast<FramePresenter*>(self)->draw(cr);
  // TRUE stops the signal here, so GTK's default drawing does not run over ours.
  return TRUE;
}

gboolean FramePresenter::on_tick(GtkWidget*, GdkFrameClock*, gpointer self) {
  ++static_cast<FramePresenter*>(self)->ticks_;
  return G_SOURCE_CONTINUE;
}

void FramePresenter::draw(cairo_t* cr) {
  ++paints_;
  // Remembers what this paint covers, which present() compares to choose its route.
  painted_ = front_;
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  const bool has_frame = front_.width > 0 && front_.height > 0;
  // The background only around the frame: every pixel is written once.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(widget_),
                  gtk_widget_get_allocated_height(widget_));
  // Under the even-odd rule the area inside both rectangles is left out: a widget 100 wide with a
  // frame from 20 to 80 gets background only beside it.
  if (has_frame) cairo_rectangle(cr, front_.left, front_.top, front_.width, front_.height);
  set_source_pixel(cr, background_);
  cairo_fill(cr);
  if (has_frame) paint_front(cr);
}

void FramePresenter::paint_front(cairo_t* cr) {
  cairo_surface_t* image = nullptr;
  if (shared_ && shared_->width() == front_.width && shared_->height() == front_.height) {
    image = wrap_pixels(shared_->pixels(), front_.width, front_.height);
  } else if (cairo_front_ != nullptr) {
    // Takes a reference of its own, so the destroy below suits both branches and the front buffer
    // survives.
    image = cairo_surface_reference(cairo_front_);
  }
  if (image == nullptr) return;
  cairo_set_source_surface(cr, image, front_.left, front_.top);
  cairo_rectangle(cr, front_.left, front_.top, front_.width, front_.height);
  cairo_fill(cr);
  cairo_surface_destroy(image);
}

}  // namespace tolvi::gtk
