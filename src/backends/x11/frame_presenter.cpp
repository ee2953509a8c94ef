#include "backends/x11/frame_presenter.h"

#include <algorithm>

#include <gdk/gdkx.h>

#include "backends/glib/main_loop_yield.h"
#include "backends/gtk/cairo_pixels.h"

namespace tolvi::x11 {

namespace {

// Longest wait for a paint: a window that is not mapped gets none, and the
// caller must go on drawing all the same.
constexpr guint kPaintWaitMs = 50;

}  // namespace

FramePresenter::FramePresenter(GtkWidget* widget, glib::MainLoopYield* yield)
    : widget_(widget),
      yield_(yield),
      storage_(GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(widget))) {
  gtk_widget_set_app_paintable(widget_, TRUE);
  draw_handler_ = g_signal_connect(widget_, "draw", G_CALLBACK(on_draw), this);
  storage_.on_release = [this](const void* pixels) { forget(pixels); };
}

FramePresenter::~FramePresenter() {
  storage_.on_release = nullptr;
  image_.reset();
  if (frame_clock_ != nullptr) {
    g_signal_handler_disconnect(frame_clock_, after_paint_handler_);
    g_object_unref(frame_clock_);
  }
  g_signal_handler_disconnect(widget_, draw_handler_);
  if (cairo_front_ != nullptr) cairo_surface_destroy(cairo_front_);
}

void FramePresenter::set_background(Pixel color) {
  background_ = color;
  if (!gtk_widget_get_realized(widget_)) gtk_widget_realize(widget_);
  follow_frame_clock();
  // The server fills the window in this colour before any paint of ours.
  const gtk::UnitRgb c = gtk::unit_rgb(color);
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

void FramePresenter::present(const Surface& frame, int top, int bottom) {
  ++presents_;
  if (!gtk_widget_get_realized(widget_)) gtk_widget_realize(widget_);
  follow_frame_clock();
  front_ = {next_left_, next_top_, frame.width(), frame.height()};
  const bool empty = frame.width() <= 0 || frame.height() <= 0;
  ShmImage* image = empty ? nullptr : shared_image(frame);
  front_pixels_ = image != nullptr ? frame.pixels().data() : nullptr;
  if (!empty && image == nullptr) copy_to_cairo(frame);
  if (image != nullptr && front_ == painted_) {
    // Same place as the last paint: straight onto the window at once, only the rows
    // that changed when the window shows the frame before whole. The put and the
    // request that tells when the server has read it go out in one write, so the
    // server is woken once a frame; the process sleeps while it reads, then until
    // the frame's time.
    const int64_t ready_us = g_get_monotonic_time();
    const bool whole = shown_serial_ != image_serial_;
    put_shared(*image, whole ? 0 : top, whole ? frame.height() : bottom);
    shown_serial_ = image_serial_;
    image->wait_read();
    wait_until(schedule_.take(ready_us));
    return;
  }
  // A new place (or no shared memory): GTK repaints the window, background included.
  shown_serial_ = 0;
  const uint64_t wanted = paints_ + 1;
  gtk_widget_queue_draw(widget_);
  wait_for(paints_, wanted);
}

ShmImage* FramePresenter::shared_image(const Surface& frame) {
  XShmSegmentInfo* segment = storage_.segment_of(frame.pixels().data());
  if (segment == nullptr) return nullptr;
  if (image_ && image_->segment() == segment && image_->width() == frame.width() &&
      image_->height() == frame.height())
    return image_.get();
  image_.reset();
  GdkWindow* window = gtk_widget_get_window(widget_);
  GdkVisual* visual = gdk_window_get_visual(window);
  image_ = ShmImage::create(GDK_WINDOW_XDISPLAY(window), GDK_VISUAL_XVISUAL(visual),
                            gdk_visual_get_depth(visual), segment, frame.width(), frame.height());
  ++image_serial_;
  return image_.get();
}

// Only the part of the frame inside the window goes to the server.
void FramePresenter::put_shared(ShmImage& image, int first, int last) {
  const int left = std::max(0, -front_.left), top = std::max({0, -front_.top, first});
  const int right = std::min(front_.width, gtk_widget_get_allocated_width(widget_) - front_.left);
  const int bottom =
      std::min({front_.height, gtk_widget_get_allocated_height(widget_) - front_.top, last});
  image.put(GDK_WINDOW_XID(gtk_widget_get_window(widget_)), left, top, right - left, bottom - top,
            front_.left + left, front_.top + top);
}

void FramePresenter::copy_to_cairo(const Surface& frame) {
  if (cairo_front_ == nullptr || cairo_image_surface_get_width(cairo_front_) != frame.width() ||
      cairo_image_surface_get_height(cairo_front_) != frame.height()) {
    if (cairo_front_ != nullptr) cairo_surface_destroy(cairo_front_);
    cairo_front_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, frame.width(), frame.height());
  }
  cairo_surface_t* image = gtk::wrap_pixels(frame);
  cairo_t* cr = cairo_create(cairo_front_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(image);
}

// Shared pixels about to be given back: no paint may read them any more.
void FramePresenter::forget(const void* pixels) {
  if (image_ && image_->segment()->shmaddr == pixels) {
    image_.reset();
    shown_serial_ = 0;
  }
  if (front_pixels_ == pixels) front_pixels_ = nullptr;
}

void FramePresenter::wait_for(const uint64_t& counter, uint64_t wanted) {
  glib::run_loop_until([&] { return counter >= wanted; }, kPaintWaitMs);
  if (yield_ != nullptr) yield_->mark_dirty();
}

void FramePresenter::wait_until(int64_t time_us) {
  if (yield_ != nullptr) return yield_->wait_until(time_us);
  glib::run_loop_until_time(time_us);
}

gboolean FramePresenter::on_draw(GtkWidget*, cairo_t* cr, gpointer self) {
  static_cast<FramePresenter*>(self)->draw(cr);
  return TRUE;
}

// The frame clock paints the window; no tick of ours keeps it running between
// paints, the frames come on our own schedule. The clock is held, so the handler
// can be let go of whenever this goes, whatever became of the widget's window.
void FramePresenter::follow_frame_clock() {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget_);
  if (clock == frame_clock_) return;
  if (frame_clock_ != nullptr) {
    g_signal_handler_disconnect(frame_clock_, after_paint_handler_);
    g_object_unref(frame_clock_);
  }
  frame_clock_ = clock;
  after_paint_handler_ = 0;
  if (clock == nullptr) return;
  g_object_ref(clock);
  after_paint_handler_ = g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), this);
}

void FramePresenter::on_after_paint(GdkFrameClock*, gpointer self) {
  static_cast<FramePresenter*>(self)->put_front_after_paint();
}

// GTK has put its paint on the window: the frame goes over it from the shared
// pixels, read before anything can write them again.
void FramePresenter::put_front_after_paint() {
  if (!put_after_paint_) return;
  put_after_paint_ = false;
  if (front_pixels_ == nullptr || !image_) return;
  put_shared(*image_, 0, front_.height);
  image_->wait_read();
}

void FramePresenter::draw(cairo_t* cr) {
  ++paints_;
  painted_ = front_;
  // A paint shows the front frame whole, from the shared pixels when it has them.
  shown_serial_ = front_pixels_ != nullptr && image_ ? image_serial_ : 0;
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  const bool has_frame = front_.width > 0 && front_.height > 0;
  // The background only around the frame: every pixel is written once.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(widget_),
                  gtk_widget_get_allocated_height(widget_));
  if (has_frame) cairo_rectangle(cr, front_.left, front_.top, front_.width, front_.height);
  gtk::set_source_pixel(cr, background_);
  cairo_fill(cr);
  if (!has_frame) return;
  // Shared pixels go to the server as they are, after the paint: painted through
  // cairo they would be copied into a shared pool of its own, as large as a frame,
  // that the process keeps to its end.
  if (shown_serial_ != 0) {
    put_after_paint_ = true;
    return;
  }
  paint_front(cr);
}

void FramePresenter::paint_front(cairo_t* cr) {
  cairo_surface_t* image = nullptr;
  if (cairo_front_ != nullptr && cairo_image_surface_get_width(cairo_front_) == front_.width &&
      cairo_image_surface_get_height(cairo_front_) == front_.height) {
    image = cairo_surface_reference(cairo_front_);
  }
  if (image == nullptr) return;
  cairo_set_source_surface(cr, image, front_.left, front_.top);
  cairo_rectangle(cr, front_.left, front_.top, front_.width, front_.height);
  cairo_fill(cr);
  cairo_surface_destroy(image);
}

}  // namespace tolvi::x11
