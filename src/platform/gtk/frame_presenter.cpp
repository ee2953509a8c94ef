#include "platform/gtk/frame_presenter.h"

namespace tolvi::gtk {

namespace {

// Longest wait for a paint: a window that is not mapped gets none, and the
// caller must go on drawing all the same.
constexpr guint kPaintWaitMs = 50;

void set_source_pixel(cairo_t* cr, Pixel color) {
  cairo_set_source_rgb(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                       (color & 0xFF) / 255.0);
}

gboolean set_flag(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

FramePresenter::FramePresenter(GtkWidget* widget) : widget_(widget) {
  gtk_widget_set_app_paintable(widget_, TRUE);
  draw_handler_ = g_signal_connect(widget_, "draw", G_CALLBACK(on_draw), this);
}

FramePresenter::~FramePresenter() {
  g_signal_handler_disconnect(widget_, draw_handler_);
  if (front_ != nullptr) cairo_surface_destroy(front_);
}

void FramePresenter::set_background(Pixel color) {
  background_ = color;
  gtk_widget_queue_draw(widget_);
}

void FramePresenter::place(int left, int top) {
  next_left_ = left;
  next_top_ = top;
}

void FramePresenter::present(const Surface& frame) {
  ++presents_;
  upload(frame);
  // Any paint from here on shows this frame (or a later one).
  const uint64_t wanted = paints_ + 1;
  gtk_widget_queue_draw(widget_);
  wait_for_paint(wanted);
}

void FramePresenter::upload(const Surface& frame) {
  front_left_ = next_left_;
  front_top_ = next_top_;
  if (!gtk_widget_get_realized(widget_)) gtk_widget_realize(widget_);
  GdkWindow* window = gtk_widget_get_window(widget_);
  if (window == nullptr || frame.width() <= 0 || frame.height() <= 0) {
    front_width_ = front_height_ = 0;
    return;
  }
  if (front_ == nullptr || front_width_ != frame.width() || front_height_ != frame.height()) {
    if (front_ != nullptr) cairo_surface_destroy(front_);
    front_ = gdk_window_create_similar_surface(window, CAIRO_CONTENT_COLOR, frame.width(),
                                               frame.height());
    front_width_ = frame.width();
    front_height_ = frame.height();
  }
  // The surface's pixels are cairo's RGB24 layout: wrap them without a copy.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<Pixel*>(frame.row(0)));
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      data, CAIRO_FORMAT_RGB24, frame.width(), frame.height(), frame.width() * 4);
  cairo_t* cr = cairo_create(front_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(front_);
  cairo_surface_destroy(image);
}

void FramePresenter::wait_for_paint(uint64_t wanted) {
  bool timed_out = false;
  GSource* timeout = g_timeout_source_new(kPaintWaitMs);
  g_source_set_callback(timeout, set_flag, &timed_out, nullptr);
  g_source_attach(timeout, nullptr);
  // Blocking iterations: the frame clock decides when the paint comes, and
  // other events (ticks, input, a nested present) run meanwhile.
  while (paints_ < wanted && !timed_out) g_main_context_iteration(nullptr, TRUE);
  g_source_destroy(timeout);
  g_source_unref(timeout);
}

gboolean FramePresenter::on_draw(GtkWidget*, cairo_t* cr, gpointer self) {
  static_cast<FramePresenter*>(self)->draw(cr);
  return TRUE;
}

void FramePresenter::draw(cairo_t* cr) {
  ++paints_;
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  const bool has_frame = front_ != nullptr && front_width_ > 0;
  // The background only around the frame: every pixel is written once.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(widget_),
                  gtk_widget_get_allocated_height(widget_));
  if (has_frame) cairo_rectangle(cr, front_left_, front_top_, front_width_, front_height_);
  set_source_pixel(cr, background_);
  cairo_fill(cr);
  if (!has_frame) return;
  cairo_set_source_surface(cr, front_, front_left_, front_top_);
  cairo_rectangle(cr, front_left_, front_top_, front_width_, front_height_);
  cairo_fill(cr);
}

}  // namespace tolvi::gtk
