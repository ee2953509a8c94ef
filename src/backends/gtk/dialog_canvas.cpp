// The canvas of the settings dialog: draws the custom-drawn control kinds from
// their state and images, hit-tests the mouse against the form table, and
// chooses the pointer shown over each control.
#include <gdk/gdk.h>

#include "backends/gtk/cairo_pixels.h"
#include "backends/gtk/dialog_host_gtk.h"
#include "settings_dialog/settings_dialog.h"

namespace tolvi::gtk {

namespace {

constexpr double kTextPad = 2;
constexpr Pixel kTextColor = rgb(0, 0, 0);
constexpr Pixel kLinkColor = rgb(0, 0, 192);

void fill(cairo_t* cr, double x, double y, double w, double h, Pixel p) {
  set_source_pixel(cr, p);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

// One ring of a 3-D edge: `top_left` on the top and left, `bottom_right` on the bottom and right.
void ring(cairo_t* cr, const Rect& r, Pixel top_left, Pixel bottom_right) {
  fill(cr, r.left, r.top, r.width - 1, 1, top_left);
  fill(cr, r.left, r.top, 1, r.height - 1, top_left);
  fill(cr, r.left, r.top + r.height - 1, r.width, 1, bottom_right);
  fill(cr, r.left + r.width - 1, r.top, 1, r.height, bottom_right);
}

// A sunken single border.
void sunken_single(cairo_t* cr, const Rect& r) {
  ring(cr, r, kColor3dShadow, kColor3dHighlight);
}

gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer host) {
  if (!gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(GTK_LAYOUT(widget)))) {
    return FALSE;
  }
  static_cast<GtkDialogHost*>(host)->draw(cr);
  return FALSE;  // the list and the bar draw themselves afterwards
}

gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer host) {
  if (event->type != GDK_BUTTON_PRESS) return TRUE;  // the extra events of double clicks
  static_cast<GtkDialogHost*>(host)->press(event->x, event->y, event->button);
  return TRUE;
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer host) {
  return static_cast<GtkDialogHost*>(host)->key(event->keyval);
}

gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer host) {
  static_cast<GtkDialogHost*>(host)->focus_lost();
  return FALSE;
}

gboolean on_bar_timer(gpointer host) {
  return static_cast<GtkDialogHost*>(host)->bar_timer_tick();
}

gboolean on_release(GtkWidget*, GdkEventButton*, gpointer host) {
  static_cast<GtkDialogHost*>(host)->release();
  return TRUE;
}

gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer host) {
  static_cast<GtkDialogHost*>(host)->pointer_moved(event->x, event->y);
  return FALSE;
}

gboolean on_enter(GtkWidget*, GdkEventCrossing* event, gpointer host) {
  static_cast<GtkDialogHost*>(host)->pointer_moved(event->x, event->y);
  return FALSE;
}

void on_child_realized(GtkWidget*, gpointer host) {
  static_cast<GtkDialogHost*>(host)->apply_cursors();
}

}  // namespace

void connect_canvas(GtkWidget* canvas, GtkDialogHost* host, GtkWidget* list) {
  g_signal_connect(canvas, "draw", G_CALLBACK(on_draw), host);
  g_signal_connect(canvas, "button-press-event", G_CALLBACK(on_press), host);
  g_signal_connect(canvas, "button-release-event", G_CALLBACK(on_release), host);
  g_signal_connect(canvas, "motion-notify-event", G_CALLBACK(on_motion), host);
  g_signal_connect(canvas, "enter-notify-event", G_CALLBACK(on_enter), host);
  g_signal_connect(canvas, "key-press-event", G_CALLBACK(on_key), host);
  g_signal_connect(canvas, "focus-out-event", G_CALLBACK(on_focus_out), host);
  g_signal_connect_after(list, "map", G_CALLBACK(on_child_realized), host);
}

void GtkDialogHost::draw(cairo_t* cr) {
  for (const Control& c : form_controls()) {
    if (c.kind == ControlKind::kPanel) {
      draw_panel(cr, c.id);
    } else if (state(c.id).visible) {
      draw_control(cr, c);
    }
  }
}

void GtkDialogHost::draw_image(cairo_t* cr, const Surface& image, const Rect& at) {
  if (image.width() <= 0 || image.height() <= 0) return;
  cairo_surface_t* s = wrap_pixels(image);
  cairo_set_source_surface(cr, s, at.left, at.top);
  cairo_rectangle(cr, at.left, at.top, at.width, at.height);
  cairo_fill(cr);
  cairo_surface_destroy(s);
}

void GtkDialogHost::draw_panel(cairo_t* cr, ControlId id) {
  const Rect outer = state(id).rect;
  ring(cr, outer, kColor3dShadow, kColor3dHighlight);
  ring(cr, {outer.left + 1, outer.top + 1, outer.width - 2, outer.height - 2}, kColor3dDarkShadow,
       kColor3dLight);
  draw_image(cr, surface(id), client_rect(id));
}

void GtkDialogHost::draw_control(cairo_t* cr, const Control& c) {
  const ControlState& s = state(c.id);
  switch (c.kind) {
    case ControlKind::kCaption:
    case ControlKind::kLink:
      draw_text(cr, c, s.rect, false);
      return;
    case ControlKind::kValueBox: {
      fill(cr, s.rect.left, s.rect.top, s.rect.width, s.rect.height, kValueBoxColor);
      sunken_single(cr, s.rect);
      draw_text(cr, c, client_rect(c.id), false);
      return;
    }
    case ControlKind::kSwatch:
      fill(cr, s.rect.left, s.rect.top, s.rect.width, s.rect.height, pixel_from_colorref(swatch_));
      sunken_single(cr, s.rect);
      return;
    case ControlKind::kPushButton:
    case ControlKind::kChoiceButton:
    case ControlKind::kToggleButton:
      draw_button(cr, c);
      return;
    case ControlKind::kPicture:
      draw_image(cr, surface(c.id), s.rect);
      return;
    case ControlKind::kScrollBar:
      draw_bar(cr);
      return;
    default:
      return;
  }
}

void GtkDialogHost::draw_button(cairo_t* cr, const Control& c) {
  const ControlState& s = state(c.id);
  cairo_surface_t* picture = nullptr;
  if (s.state == StatePicture::Img_Off) picture = state_pictures_[0];
  if (s.state == StatePicture::Img_On_Y) picture = state_pictures_[1];
  if (s.state == StatePicture::Img_On_B) picture = state_pictures_[2];
  if (picture) {
    cairo_save(cr);
    cairo_translate(cr, s.rect.left, s.rect.top);
    cairo_scale(cr, static_cast<double>(s.rect.width) / kStateWidth,
                static_cast<double>(s.rect.height) / kStateHeight);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  draw_text(cr, c, caption_rect(c.id), true);
}

void GtkDialogHost::draw_text(cairo_t* cr, const Control& c, const Rect& box, bool centred) {
  const std::string& text = state(c.id).text;
  if (text.empty()) return;
  PangoLayout* layout = dialog_layout(canvas_, text);
  if (c.flags & kUnderlined) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  double x = box.left;
  if (centred) x = box.left + (box.width - width) / 2.0;
  if (c.flags & kRightAligned) x = box.left + box.width - width - kTextPad;
  if (c.kind == ControlKind::kValueBox && !(c.flags & kRightAligned)) x += kTextPad;
  cairo_save(cr);
  // Boxes and buttons keep their text inside; a transparent caption may run on
  // past its width, as the heading fonts here are wider than the design's.
  if (c.kind == ControlKind::kValueBox || is_button(c.kind)) {
    cairo_rectangle(cr, box.left, box.top, box.width, box.height);
    cairo_clip(cr);
  }
  set_source_pixel(cr, c.kind == ControlKind::kLink ? kLinkColor : kTextColor);
  cairo_move_to(cr, x, box.top + (box.height - height) / 2.0);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

void GtkDialogHost::queue_control(ControlId id) {
  if (!canvas_) return;
  const Rect r = state(id).rect;
  gtk_widget_queue_draw_area(canvas_, r.left, r.top, r.width, r.height);
}

// --- Mouse ---

std::optional<ControlId> GtkDialogHost::mouse_target(double x, double y) const {
  const auto controls = form_controls();
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    const bool takes_mouse = is_button(it->kind) || it->kind == ControlKind::kLink ||
                             it->kind == ControlKind::kScrollBar;
    if (!takes_mouse || !state(it->id).visible) continue;
    Rect r = state(it->id).rect;
    if (is_button(it->kind)) r = caption_rect(it->id);
    if (r.contains(static_cast<int>(x), static_cast<int>(y))) return it->id;
  }
  return std::nullopt;
}

void GtkDialogHost::press(double x, double y, unsigned button) {
  const Rect bar = state(ControlId::HS).rect;
  if (bar.contains(static_cast<int>(x), static_cast<int>(y))) {
    if (button == 1) bar_press(x - bar.left);  // a scroll bar answers the left button only
    return;
  }
  const std::optional<ControlId> target = mouse_target(x, y);
  if (!target || !form_) return;
  pressed_ = target;
  form_->mouse_down(*target);
}

void GtkDialogHost::release() {
  if (bar_.held()) {
    bar_.release();
    if (bar_timer_) g_source_remove(bar_timer_);
    bar_timer_ = 0;
    queue_control(ControlId::HS);
  }
  if (!pressed_ || !form_) return;
  const ControlId target = *pressed_;
  pressed_.reset();
  form_->mouse_up(target);
}

void GtkDialogHost::close_box() {
  if (form_) form_->close_box();
}

// --- The interval bar ---

namespace {

constexpr int kRepeatDelayMs = 350;
constexpr int kRepeatMs = 50;
constexpr Pixel kBarFace = rgb(192, 192, 192);
constexpr Pixel kBarTrack = rgb(232, 232, 232);

void raised_box(cairo_t* cr, const Rect& r, bool pressed) {
  fill(cr, r.left, r.top, r.width, r.height, kBarFace);
  if (pressed) {
    ring(cr, r, kColor3dShadow, kColor3dShadow);
    return;
  }
  ring(cr, r, kColor3dLight, kColor3dDarkShadow);
  ring(cr, {r.left + 1, r.top + 1, r.width - 2, r.height - 2}, kColor3dHighlight, kColor3dShadow);
}

void arrow(cairo_t* cr, const Rect& r, int direction) {
  const double cx = r.left + r.width / 2.0;
  const double cy = r.top + r.height / 2.0;
  set_source_pixel(cr, rgb(0, 0, 0));
  cairo_move_to(cr, cx + 2 * direction, cy - 4);
  cairo_line_to(cr, cx - 2 * direction, cy);
  cairo_line_to(cr, cx + 2 * direction, cy + 4);
  cairo_close_path(cr);
  cairo_fill(cr);
}

}  // namespace

void GtkDialogHost::draw_bar(cairo_t* cr) {
  const Rect r = state(ControlId::HS).rect;
  const int a = bar_.arrow_width();
  fill(cr, r.left, r.top, r.width, r.height, kBarTrack);
  const Rect left{r.left, r.top, a, r.height};
  const Rect right{r.left + r.width - a, r.top, a, r.height};
  const auto under = bar_.part_at(static_cast<int>(pointer_x_) - r.left);
  const auto held = bar_.held_part();
  using Part = ScrollBarModel::Part;
  raised_box(cr, left, held == Part::kLeftArrow && under == Part::kLeftArrow);
  raised_box(cr, right, held == Part::kRightArrow && under == Part::kRightArrow);
  arrow(cr, left, +1);
  arrow(cr, right, -1);
  const Rect t = bar_.thumb();
  raised_box(cr, {r.left + t.left, r.top, t.width, t.height}, false);
}

void GtkDialogHost::bar_changed() {
  queue_control(ControlId::HS);
  if (form_) form_->HS_Change();
}

void GtkDialogHost::bar_press(double x) {
  gtk_widget_grab_focus(canvas_);
  bar_focused_ = true;
  const bool changed = bar_.press(static_cast<int>(x));
  if (changed) bar_changed();
  if (bar_timer_) g_source_remove(bar_timer_);
  bar_timer_ = 0;
  bar_repeating_ = false;
  if (bar_.part_at(static_cast<int>(x)) != ScrollBarModel::Part::kThumb) {
    bar_timer_ = g_timeout_add(kRepeatDelayMs, on_bar_timer, this);
  }
  queue_control(ControlId::HS);
}

bool GtkDialogHost::bar_timer_tick() {
  if (!bar_.held()) {
    bar_timer_ = 0;
    return G_SOURCE_REMOVE;
  }
  if (bar_.repeat()) bar_changed();
  if (bar_repeating_) return G_SOURCE_CONTINUE;
  bar_repeating_ = true;
  bar_timer_ = g_timeout_add(kRepeatMs, on_bar_timer, this);
  return G_SOURCE_REMOVE;
}

bool GtkDialogHost::key(unsigned keyval) {
  if (!bar_focused_) return false;
  bool changed = false;
  switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_Up:
      changed = bar_.step(-1);
      break;
    case GDK_KEY_Right:
    case GDK_KEY_Down:
      changed = bar_.step(+1);
      break;
    case GDK_KEY_Page_Up:
      changed = bar_.page(-1);
      break;
    case GDK_KEY_Page_Down:
      changed = bar_.page(+1);
      break;
    case GDK_KEY_Home:
      changed = bar_.set_value(kIntervalMin);
      break;
    case GDK_KEY_End:
      changed = bar_.set_value(kIntervalMax);
      break;
    default:
      return false;
  }
  if (changed) bar_changed();
  return true;
}

// --- Pointers ---

GdkCursor* GtkDialogHost::cursor_at(double x, double y) const {
  if (pointer_shape_ == PointerShape::kHourglass) return wait_cursor_;
  const std::optional<ControlId> target = mouse_target(x, y);
  if (!target) return nullptr;
  if (*target == ControlId::lbl_URL) return link_cursor_;
  return state(*target).dialog_pointer ? dialog_cursor_ : nullptr;
}

void GtkDialogHost::pointer_moved(double x, double y) {
  pointer_x_ = x;
  pointer_y_ = y;
  if (bar_.held()) {
    if (bar_.drag(static_cast<int>(x) - state(ControlId::HS).rect.left)) bar_changed();
    // A held arrow shows pressed only while the pointer is on it.
    queue_control(ControlId::HS);
  }
  GdkWindow* bin = gtk_layout_get_bin_window(GTK_LAYOUT(canvas_));
  if (bin) gdk_window_set_cursor(bin, cursor_at(x, y));
}

namespace {

// Gives every window of `widget`'s children under `parent` the cursor.
void set_child_cursors(GdkWindow* parent, GtkWidget* widget, GdkCursor* cursor) {
  for (GList* l = gdk_window_peek_children(parent); l; l = l->next) {
    auto* child = static_cast<GdkWindow*>(l->data);
    gpointer owner = nullptr;
    gdk_window_get_user_data(child, &owner);
    if (owner && GTK_IS_WIDGET(owner) &&
        (owner == widget || gtk_widget_is_ancestor(GTK_WIDGET(owner), widget))) {
      gdk_window_set_cursor(child, cursor);
      set_child_cursors(child, widget, cursor);
    }
  }
}

}  // namespace

void GtkDialogHost::apply_cursors() {
  GdkWindow* bin = canvas_ ? gtk_layout_get_bin_window(GTK_LAYOUT(canvas_)) : nullptr;
  if (!bin) return;
  gdk_window_set_cursor(bin, cursor_at(pointer_x_, pointer_y_));
  const bool waiting = pointer_shape_ == PointerShape::kHourglass;
  GdkCursor* list = waiting                                   ? wait_cursor_
                    : state(ControlId::List_1).dialog_pointer ? dialog_cursor_
                                                              : nullptr;
  set_child_cursors(bin, list_scroll_, list);
}

}  // namespace tolvi::gtk
