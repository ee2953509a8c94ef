// The canvas of the settings dialog: shows the form as FormHost paints it with
// the texts in Pango over it, draws the interval bar, forwards the mouse and
// shows the pointer FormHost chooses.
#include <gdk/gdk.h>

#include "backends/gtk/cairo_pixels.h"
#include "backends/gtk/dialog_host_gtk.h"
#include "settings_dialog/settings_dialog.h"

namespace tolvi::gtk {

namespace {

void fill(cairo_t* cr, double x, double y, double w, double h, Pixel p) {
  set_source_pixel(cr, p);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

// One ring of a 3-D edge: `top_left` on the top and left, `bottom_right` on the bottom and right.
void ring(cairo_t* cr, const Rect& r, Pixel top_left, Pixel bottom_right) {
  // The top and left strips stop a pixel short, so the top-right and bottom-left corners take
  // `bottom_right`: in a 10 by 10 box at 0,0 the top strip covers x 0 to 8 and the right one x 9
  // over the full height.
  fill(cr, r.left, r.top, r.width - 1, 1, top_left);
  fill(cr, r.left, r.top, 1, r.height - 1, top_left);
  fill(cr, r.left, r.top + r.height - 1, r.width, 1, bottom_right);
  fill(cr, r.left + r.width - 1, r.top, 1, r.height, bottom_right);
}

gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer host) {
  // A GtkLayout has an outer window and a bin window that holds its children; the form is painted
  // only when the draw is meant for the bin window.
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

// The host goes to each handler as a bare pointer, so it must live as long as these signals can
// fire.
void connect_canvas(GtkWidget* canvas, GtkDialogHost* host, GtkWidget* list) {
  g_signal_connect(canvas, "draw", G_CALLBACK(on_draw), host);
  g_signal_connect(canvas, "button-press-event", G_CALLBACK(on_press), host);
  g_signal_connect(canvas, "button-release-event", G_CALLBACK(on_release), host);
  g_signal_connect(canvas, "motion-notify-event", G_CALLBACK(on_motion), host);
  g_signal_connect(canvas, "enter-notify-event", G_CALLBACK(on_enter), host);
  g_signal_connect(canvas, "key-press-event", G_CALLBACK(on_key), host);
  g_signal_connect(canvas, "focus-out-event", G_CALLBACK(on_focus_out), host);
  // Connected after the default handler, so the list is already mapped when apply_cursors walks
  // its windows.
  g_signal_connect_after(list, "map", G_CALLBACK(on_child_realized), host);
}

// Reuses the painted form until canvas_dirty_ is set. The order matters: the bar and then the
// texts are drawn over the form's image.
void GtkDialogHost::draw(cairo_t* cr) {
  if (canvas_dirty_) {
    paint(canvas_image_);
    canvas_dirty_ = false;
  }
  cairo_surface_t* image = wrap_pixels(canvas_image_);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(image);
  if (state(ControlId::HS).visible) draw_bar(cr);
  for (const TextRun& run : texts()) draw_text(cr, run);
}

void GtkDialogHost::draw_text(cairo_t* cr, const TextRun& run) {
  PangoLayout* layout = dialog_layout(canvas_, run.text);
  if (run.underlined) {
    PangoAttrList* attrs = pango_attr_list_new();
    // The list takes over the attribute and the layout keeps its own reference to the list, so
    // only our reference to the list is dropped.
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  const TextOrigin at = text_origin(run, width, height);
  // Saved and restored around the run, so that its clip does not cut the texts drawn after it.
  cairo_save(cr);
  if (run.clip) {
    cairo_rectangle(cr, run.box.left, run.box.top, run.box.width, run.box.height);
    cairo_clip(cr);
  }
  set_source_pixel(cr, run.color);
  cairo_move_to(cr, at.x, at.y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

// --- Mouse ---

void GtkDialogHost::press(double x, double y, unsigned button) {
  const Rect bar = state(ControlId::HS).rect;
  if (bar.contains(static_cast<int>(x), static_cast<int>(y))) {
    // The bar's model counts from the bar's left edge: a press at x 130 on a bar starting at 100
    // arrives as 30.
    if (button == 1) bar_press(x - bar.left);  // a scroll bar answers the left button only
    return;
  }
  press_at(static_cast<int>(x), static_cast<int>(y));
}

void GtkDialogHost::release() {
  if (bar_.held()) {
    bar_.release();
    if (bar_timer_) g_source_remove(bar_timer_);
    // Cleared because GLib complains when an id whose source is gone is removed again.
    bar_timer_ = 0;
    queue_control(ControlId::HS);
  }
  release_press();
}

void GtkDialogHost::close_box() {
  if (form()) form()->close_box();
}

// --- The interval bar ---

namespace {

// A part held for one second ticks about 14 times: first at 350 ms, then every 50 ms.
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
  // Inset by one pixel on every side, hence two less in width and height.
  ring(cr, {r.left + 1, r.top + 1, r.width - 2, r.height - 2}, kColor3dHighlight, kColor3dShadow);
}

// The tip lies at cx - 2 * direction, so +1 points left and -1 right: with cx 10 and +1 the tip is
// at x 8 and the base at x 12.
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
  // An arrow looks sunk only while it is both held and under the pointer's x, so sliding off it
  // raises it again without ending the hold.
  raised_box(cr, left, held == Part::kLeftArrow && under == Part::kLeftArrow);
  raised_box(cr, right, held == Part::kRightArrow && under == Part::kRightArrow);
  arrow(cr, left, +1);
  arrow(cr, right, -1);
  const Rect t = bar_.thumb();
  // The thumb's left counts from the bar's left edge, while its top is always the bar's.
  raised_box(cr, {r.left + t.left, r.top, t.width, t.height}, false);
}

// Presses, repeats, drags and keys all come here once the model reports a new value, so the form
// hears of each change and the bar is redrawn.
void GtkDialogHost::bar_changed() {
  queue_control(ControlId::HS);
  if (form()) form()->HS_Change(bar_.value());
}

void GtkDialogHost::bar_press(double x) {
  gtk_widget_grab_focus(canvas_);
  // key() answers only while this is set, and the canvas must have the focus to receive keys at
  // all, so a press arranges both.
  bar_focused_ = true;
  const bool changed = bar_.press(static_cast<int>(x));
  if (changed) bar_changed();
  if (bar_timer_) g_source_remove(bar_timer_);
  bar_timer_ = 0;
  bar_repeating_ = false;
  // The thumb is dragged rather than repeated. The part is looked up after the press took effect,
  // so if the thumb now lies under the pointer no timer starts.
  if (bar_.part_at(static_cast<int>(x)) != ScrollBarModel::Part::kThumb) {
    bar_timer_ = g_timeout_add(kRepeatDelayMs, on_bar_timer, this);
  }
  queue_control(ControlId::HS);
}

// Serves both timers: the first tick comes from the delay timer, which starts the faster one and
// ends itself; bar_repeating_ tells later ticks that they belong to the faster one.
bool GtkDialogHost::bar_timer_tick() {
  if (!bar_.held()) {
    bar_timer_ = 0;
    return G_SOURCE_REMOVE;
  }
  if (bar_.repeat()) bar_changed();
  if (bar_repeating_) return G_SOURCE_CONTINUE;
  bar_repeating_ = true;
  // Replaces the id of the ending delay timer, so that release() removes the one still running.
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
  // Counts as handled even when the value did not change, or GTK would go on to use an arrow key
  // for moving the focus.
  return true;
}

// --- Pointers ---

GdkCursor* GtkDialogHost::cursor(PointerKind kind) const {
  switch (kind) {
    case PointerKind::kWait:
      return wait_cursor_;
    case PointerKind::kLink:
      return link_cursor_;
    case PointerKind::kDialog:
      return dialog_cursor_;
    default:
      // With a null cursor a GDK window shows its parent's pointer.
      return nullptr;
  }
}

void GtkDialogHost::pointer_moved(double x, double y) {
  // Stored before anything else, as draw_bar and apply_cursors use the last position when no event
  // is at hand.
  pointer_x_ = x;
  pointer_y_ = y;
  if (bar_.held()) {
    if (bar_.drag(static_cast<int>(x) - state(ControlId::HS).rect.left)) bar_changed();
    // A held arrow shows pressed only while the pointer is on it.
    queue_control(ControlId::HS);
  }
  GdkWindow* bin = gtk_layout_get_bin_window(GTK_LAYOUT(canvas_));
  if (bin) gdk_window_set_cursor(bin, cursor(pointer_at(static_cast<int>(x), static_cast<int>(y))));
}

namespace {

// Gives every window of `widget`'s children under `parent` the cursor.
void set_child_cursors(GdkWindow* parent, GtkWidget* widget, GdkCursor* cursor) {
  for (GList* l = gdk_window_peek_children(parent); l; l = l->next) {
    auto* child = static_cast<GdkWindow*>(l->data);
    gpointer owner = nullptr;
    gdk_window_get_user_data(child, &owner);
    // A GDK window's user data is the widget that owns it. Windows of other widgets on the canvas
    // are passed over, together with everything inside them.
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
  // The bin window exists only while the canvas is realized; until then there is nothing to set.
  if (!bin) return;
  gdk_window_set_cursor(
      bin, cursor(pointer_at(static_cast<int>(pointer_x_), static_cast<int>(pointer_y_))));
  // The list's windows lie over the canvas and take their own pointer, whatever the one beneath
  // them shows.
  set_child_cursors(bin, list_scroll_, cursor(list_pointer()));
}

void GtkDialogHost::pointers_changed() {
  apply_cursors();
  // Sends the change to the display now, so it shows even if the caller stays busy before
  // returning to the main loop.
  gdk_display_flush(gdk_display_get_default());
}

}  // namespace tolvi::gtk
