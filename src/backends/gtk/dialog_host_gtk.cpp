/*
 * Hosts the settings form in a GTK window: a canvas for the drawn controls, with a native tree
 * view placed on it for the list. The constructor builds the widgets and a private main loop,
 * run_modal() shows the window and runs that loop, and unload() hides the window and quits it; the
 * widgets last until the destructor. List selection changes reach the form through an idle
 * callback, except those made while the list is being filled or emptied. The remaining methods
 * answer the form's requests for placement, pointer position, choosers, links and message boxes.
 */
#include "backends/gtk/dialog_host_gtk.h"

#include <unistd.h>

#include <cmath>

#include "backends/gtk/dialog_assets.h"
#include "backends/gtk/dialog_color_chooser.h"
#include "backends/gtk/folder_chooser.h"
#include "backends/gtk/message_box.h"
#include "backends/x11/dialog_zoom.h"
#include "backends/x11/monitors.h"
#include "settings_dialog/list_order.h"
#include "settings_dialog/settings_dialog.h"
#include "startup/main_procedure.h"

namespace tolvi::gtk {

namespace {

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer host) {
  static_cast<GtkDialogHost*>(host)->close_box();
  // Keeps GTK from destroying the window on its own; close_box() handles the request, and
  // `window_` stays valid.
  return TRUE;
}

void on_list_changed(GtkTreeSelection*, gpointer host) {
  static_cast<GtkDialogHost*>(host)->list_selection_changed();
}

// Sort callback for the list store. A row without text compares as an empty name, and the strings
// are copies handed out by the model, so both are freed here.
gint compare_rows(GtkTreeModel* model, GtkTreeIter* a, GtkTreeIter* b, gpointer) {
  gchar* first = nullptr;
  gchar* second = nullptr;
  gtk_tree_model_get(model, a, 0, &first, -1);
  gtk_tree_model_get(model, b, 0, &second, -1);
  const int order = compare_list_names(first ? first : "", second ? second : "");
  g_free(first);
  g_free(second);
  return order;
}

// The primary monitor as GDK sees it, else the first one (Wayland names no
// primary; on X11 GDK lists XRandR's monitors, or one for the whole screen).
GdkRectangle primary_monitor_area(GdkDisplay* display) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  // Stays all zero when the display has no monitor, and callers then centre around the origin.
  GdkRectangle area{0, 0, 0, 0};
  if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &area);
  return area;
}

}  // namespace

PangoFontDescription* dialog_font() {
  PangoFontDescription* font = pango_font_description_from_string(kFontFamilies);
  // An absolute size is in device units times PANGO_SCALE (1024), so 12 pixels would be passed as
  // 12288 and the screen's DPI does not scale it.
  pango_font_description_set_absolute_size(font, kFontPixels * PANGO_SCALE);
  return font;
}

PangoLayout* dialog_layout(GtkWidget* widget, const std::string& text) {
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, text.c_str());
  PangoFontDescription* font = dialog_font();
  pango_layout_set_font_description(layout, font);
  // The layout keeps its own copy of the description, so the font can go before the layout is
  // used.
  pango_font_description_free(font);
  return layout;
}

GtkDialogHost::GtkDialogHost(ZoomRects zoom)
    : DialogWindow(asset_surface(kTextureAsset),
                   {asset_surface_with_alpha(kOffAsset), asset_surface_with_alpha(kOnYAsset),
                    asset_surface_with_alpha(kOnBAsset)}),
      bar_(control(ControlId::HS).width, control(ControlId::HS).height, kIntervalMin, kIntervalMax,
           kIntervalSmallStep, kIntervalLargeStep),
      zoom_(std::move(zoom)) {
  dialog_cursor_ = asset_cursor(kDialogPointerAsset, kDialogPointerHotX, kDialogPointerHotY);
  link_cursor_ = asset_cursor(kLinkPointerAsset, kLinkPointerHotX, kLinkPointerHotY);
  wait_cursor_ = gdk_cursor_new_from_name(gdk_display_get_default(), "wait");
  // Created here and not in run_modal(), because unload() queries it and may be called before the
  // loop ever runs.
  loop_ = g_main_loop_new(nullptr, FALSE);
  build_window();
}

GtkDialogHost::~GtkDialogHost() {
  // The timer goes first, so it cannot fire once the widgets are gone.
  if (bar_timer_) g_source_remove(bar_timer_);
  // Takes the canvas and the list down with it, as they are children of the window.
  if (window_) gtk_widget_destroy(window_);
  for (GdkCursor* c : {dialog_cursor_, link_cursor_, wait_cursor_}) {
    if (c) g_object_unref(c);
  }
  g_main_loop_unref(loop_);
}

void GtkDialogHost::build_window() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, kDialogCaption);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_modal(window, TRUE);
  // A missing icon is skipped; the window takes its own reference, so ours is dropped.
  if (GdkPixbuf* icon = asset_pixbuf(kIconAsset)) {
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);
  }
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);

  canvas_ = gtk_layout_new(nullptr, nullptr);
  gtk_widget_set_size_request(canvas_, kClientWidth, kClientHeight);
  gtk_layout_set_size(GTK_LAYOUT(canvas_), kClientWidth, kClientHeight);
  gtk_widget_add_events(canvas_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                     GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                                     GDK_KEY_PRESS_MASK | GDK_FOCUS_CHANGE_MASK);
  // Without focus the canvas would get no key presses, which the drawn scroll bar depends on.
  gtk_widget_set_can_focus(canvas_, TRUE);
  gtk_container_add(GTK_CONTAINER(window_), canvas_);
  // The canvas has to exist before this, as the list is placed on it; connect_canvas() in turn
  // needs the `list_scroll_` made here.
  build_list();
  connect_canvas(canvas_, this, list_scroll_);
  size_link_to_text();
}

// The link is sized to its text, so only the address itself takes the mouse.
void GtkDialogHost::size_link_to_text() {
  ControlState& link = state(ControlId::lbl_URL);
  PangoLayout* layout = dialog_layout(canvas_, link.text);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  // Text that measures zero keeps the width from the form table.
  if (width > 0) link.rect.width = width;
}

void GtkDialogHost::build_list() {
  list_store_ = gtk_list_store_new(1, G_TYPE_STRING);
  // The store's own text order follows the locale; the list keeps one of its own.
  GtkTreeSortable* sortable = GTK_TREE_SORTABLE(list_store_);
  gtk_tree_sortable_set_sort_func(sortable, 0, compare_rows, nullptr, nullptr);
  // Turns on automatic sorting, so each row added later lands in its place without a separate
  // sort.
  gtk_tree_sortable_set_sort_column_id(sortable, 0, GTK_SORT_ASCENDING);
  list_view_ = gtk_tree_view_new_with_model(GTK_TREE_MODEL(list_store_));
  // The view now holds the only reference, so `list_store_` is a borrowed pointer that is valid as
  // long as the view is.
  g_object_unref(list_store_);
  GtkTreeView* view = GTK_TREE_VIEW(list_view_);
  gtk_tree_view_set_headers_visible(view, FALSE);
  // Otherwise typing in the list would open GTK's own search box.
  gtk_tree_view_set_enable_search(view, FALSE);
  GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
  PangoFontDescription* font = dialog_font();
  g_object_set(renderer, "font-desc", font, "ypad", 0, nullptr);
  pango_font_description_free(font);
  list_column_ = gtk_tree_view_column_new_with_attributes("", renderer, "text", 0, nullptr);
  // The fixed width set below and in list_set_horizontal_extent() takes effect only with this
  // sizing mode.
  gtk_tree_view_column_set_sizing(list_column_, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_fixed_width(list_column_, control(ControlId::List_1).width);
  gtk_tree_view_append_column(view, list_column_);

  list_scroll_ = gtk_scrolled_window_new(nullptr, nullptr);
  GtkScrolledWindow* scroll = GTK_SCROLLED_WINDOW(list_scroll_);
  gtk_scrolled_window_set_policy(scroll, GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(scroll, GTK_SHADOW_IN);
  // Overlay bars would float over the rows; these take up room of their own.
  gtk_scrolled_window_set_overlay_scrolling(scroll, FALSE);
  gtk_container_add(GTK_CONTAINER(list_scroll_), list_view_);
  const Rect r = state(ControlId::List_1).rect;
  gtk_widget_set_size_request(list_scroll_, r.width, r.height);
  gtk_layout_put(GTK_LAYOUT(canvas_), list_scroll_, r.left, r.top);
}

void GtkDialogHost::run_modal() {
  // Connected only now, so selection changes made while the form was being set up do not count as
  // clicks.
  g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(list_view_)), "changed",
                   G_CALLBACK(on_list_changed), this);
  // unload() may already have been called, with no running loop to quit; starting one now would
  // wait behind a window that should stay hidden.
  if (unloaded_) return;
  gtk_widget_show_all(window_);
  apply_cursors();
  g_main_loop_run(loop_);
}

// --- Window ---

void GtkDialogHost::place_window(int client_width, int client_height) {
  gtk_widget_set_size_request(canvas_, client_width, client_height);
  gtk_layout_set_size(GTK_LAYOUT(canvas_), client_width, client_height);
  // Centred on the primary monitor, which is the whole screen when there is one.
  const GdkRectangle screen = primary_monitor_area(gtk_widget_get_display(window_));
  // The monitor's own origin is added: a 600-pixel client on a 1920-wide monitor at x = 1920
  // starts at 1920 + 660 = 2580.
  const int left = screen.x + (screen.width - client_width) / 2;
  const int top = screen.y + (screen.height - client_height) / 2;
  // The client area goes where asked and a window manager's frame around it,
  // as without a manager (which would otherwise move it down by its title bar).
  gtk_window_set_gravity(GTK_WINDOW(window_), GDK_GRAVITY_STATIC);
  gtk_window_move(GTK_WINDOW(window_), left, top);
  // What window_rect() reports until the window is mapped.
  placed_ = {left, top, left + client_width, top + client_height};
}

ScreenRect GtkDialogHost::window_rect() {
  GdkWindow* w = gtk_widget_get_window(window_);
  // Before mapping this is the planned client area; afterwards the extents include the window
  // manager's frame, so the two can differ by the title bar and borders.
  if (!w || !gtk_widget_get_mapped(window_)) return placed_;
  GdkRectangle frame{};
  gdk_window_get_frame_extents(w, &frame);
  return {frame.x, frame.y, frame.x + frame.width, frame.y + frame.height};
}

// Position in root window coordinates, or nothing when the display has no seat or the seat no
// pointer.
std::optional<ScreenPoint> GtkDialogHost::cursor_pos() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  ScreenPoint p;
  gdk_device_get_position(pointer, nullptr, &p.x, &p.y);
  return p;
}

void GtkDialogHost::animate_rects(const ScreenRect& from, const ScreenRect& to) {
  // Calling an empty std::function would throw, so without an outline drawer the animation is
  // skipped.
  if (zoom_) zoom_(from, to);
}

void GtkDialogHost::unload() {
  // Set before anything else: run_modal() and a list click still waiting in the idle queue both
  // check it.
  unloaded_ = true;
  gtk_widget_hide(window_);
  if (g_main_loop_is_running(loop_)) g_main_loop_quit(loop_);
}

void GtkDialogHost::end_process() {
  gdk_display_flush(gdk_display_get_default());
  // _exit() runs no destructors or atexit handlers, so requests still buffered for the display
  // have to be flushed first.
  _exit(0);
}

void GtkDialogHost::invalidate(const Rect& area) {
  // Marked even when there is no canvas yet, so the change is not lost before the first drawing.
  canvas_dirty_ = true;
  if (!canvas_) return;
  gtk_widget_queue_draw_area(canvas_, area.left, area.top, area.width, area.height);
}

// --- List ---

// Emptying the list moves the selection from row to row as each goes; only a
// selection the user makes is a click on an entry.
void GtkDialogHost::list_clear() {
  // GTK emits "changed" synchronously, so setting the flag around the calls is enough to have
  // list_selection_changed() ignore it.
  list_filling_ = true;
  gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(list_view_)));
  gtk_list_store_clear(list_store_);
  list_filling_ = false;
}

void GtkDialogHost::list_add(const std::string& name) {
  list_filling_ = true;
  // Inserts the row with its text in one step, so the sort function sees the real name; the -1
  // position yields to the sort order.
  gtk_list_store_insert_with_values(list_store_, nullptr, -1, 0, name.c_str(), -1);
  list_filling_ = false;
}

void GtkDialogHost::list_selection_changed() {
  // A click already queued covers further changes, so several in a row before the idle callback
  // runs give one List_1_Click().
  if (!form() || list_filling_ || list_click_ != 0) return;
  // Not inside the list's own event handler: a thumbnail that loads slowly waits (and
  // yields) outside it, so the list takes further keys and clicks meanwhile.
  list_click_ = g_idle_add(
      [](gpointer self) -> gboolean {
        auto* host = static_cast<GtkDialogHost*>(self);
        // Cleared before the click runs: the handler may yield to the main loop, and a selection
        // made during it must be able to queue a click of its own.
        host->list_click_ = 0;
        if (!host->unloaded_) host->form()->List_1_Click();
        return G_SOURCE_REMOVE;
      },
      this);
}

int GtkDialogHost::list_count() {
  return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(list_store_), nullptr);
}

std::optional<std::string> GtkDialogHost::list_selected() {
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(list_view_));
  // Works only while the selection allows at most one row, which is GTK's default mode and is not
  // changed here.
  if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return std::nullopt;
  gchar* text = nullptr;
  gtk_tree_model_get(model, &iter, 0, &text, -1);
  // A row without text gives an empty string, which stays distinct from no selection.
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

void GtkDialogHost::list_set_horizontal_extent(int pixels) {
  // A column wider than the scrolled window brings up its horizontal bar.
  gtk_tree_view_column_set_fixed_width(list_column_, pixels);
}

// --- Bar ---

void GtkDialogHost::set_bar_value(int value) {
  // bar_changed() runs only if the model reports true for the new value.
  if (bar_.set_value(value)) bar_changed();
}

// --- Services ---

std::optional<int32_t> GtkDialogHost::choose_color(const std::array<int32_t, 16>& custom) {
  // The gtk:: prefix is needed: a bare choose_color would find this member and not the free
  // function. The same goes for choose_folder() and message_box() below.
  return gtk::choose_color(window(), custom);
}

bool GtkDialogHost::open_link(const std::string& address) {
  GError* error = nullptr;
  const bool ok = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
  // The reason for a failure is dropped; the caller learns only that the launch did not succeed.
  if (error) g_error_free(error);
  return ok;
}

std::string GtkDialogHost::choose_folder(const std::string& title) {
  // No folder chosen comes back as an empty string.
  return gtk::choose_folder(window(), title).value_or("");
}

void GtkDialogHost::message_box(const std::string& text) {
  gtk::message_box(window(), text);
}

// Handles whatever is pending without blocking, then returns. Handlers run inside this call, so
// the window may be unloaded or another list click may run before the caller continues.
void GtkDialogHost::yield() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

}  // namespace tolvi::gtk
