// The settings dialog on GTK 3: one window whose client area is a canvas that
// shows the form as FormHost paints it, with the texts in Pango over it, and
// native widgets for the list. Mouse presses are hit-tested against the form
// table and forwarded to Tolvi_P.
//
// Realised control kinds:
//   kPanel, kCaption, kValueBox, kSwatch, kPushButton, kChoiceButton,
//   kToggleButton, kPicture, kLink: drawn on the canvas
//   kList: GtkTreeView over a GtkListStore sorted by compare_list_names, in a
//          GtkScrolledWindow; only the user's selection runs the click handler
//   kScrollBar: drawn on the canvas (ScrollBarModel): arrows, track, thumb, keys
//   kHiddenPicture: a surface only
#pragma once

#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "backends/gtk/dialog_scroll_bar.h"
#include "platform/surface.h"
#include "settings_dialog/form_host.h"
#include "settings_dialog/form_layout.h"

namespace tolvi::gtk {

class GtkDialogHost;

// The dialog's font at its pixel size; the caller frees it.
PangoFontDescription* dialog_font();
// `text` laid out for `widget` in the dialog's font; the caller unrefs it.
PangoLayout* dialog_layout(GtkWidget* widget, const std::string& text);

// Connects the canvas's drawing and mouse signals, and the children's mapping (dialog_canvas.cpp).
void connect_canvas(GtkWidget* canvas, GtkDialogHost* host, GtkWidget* list);

// Draws the zoom outline from one rectangle to another over the screen, where the
// display allows drawing there (X11); empty where it does not.
using ZoomRects = std::function<void(const ScreenRect& from, const ScreenRect& to)>;

class GtkDialogHost : public DialogWindow {
 public:
  explicit GtkDialogHost(ZoomRects zoom = {});
  ~GtkDialogHost() override;
  GtkDialogHost(const GtkDialogHost&) = delete;
  GtkDialogHost& operator=(const GtkDialogHost&) = delete;

  // Shows the window and runs until it is unloaded.
  void run_modal() override;
  GtkWindow* window() const { return GTK_WINDOW(window_); }

  // --- DialogHost ---
  void place_window(int client_width, int client_height) override;
  ScreenRect window_rect() override;
  std::optional<ScreenPoint> cursor_pos() override;
  void animate_rects(const ScreenRect& from, const ScreenRect& to) override;
  void unload() override;
  void end_process() override;
  void list_clear() override;
  void list_add(const std::string& name) override;
  int list_count() override;
  std::optional<std::string> list_selected() override;
  void list_set_horizontal_extent(int pixels) override;
  void set_bar_value(int value) override;
  std::optional<int32_t> choose_color(const std::array<int32_t, 16>& custom) override;
  bool open_link(const std::string& address) override;
  std::string choose_folder(const std::string& title) override;
  void message_box(const std::string& text) override;
  void yield() override;

  // --- Canvas (dialog_canvas.cpp) ---
  void draw(cairo_t* cr);
  void press(double x, double y, unsigned button);
  void release();
  bool key(unsigned keyval);
  void focus_lost() { bar_focused_ = false; }
  bool bar_timer_tick();
  void pointer_moved(double x, double y);
  void close_box();
  void apply_cursors();
  // The list's selection changed: a click on an entry unless the list is being filled or
  // emptied. The click runs once the list has finished with the event that changed it.
  void list_selection_changed();

 protected:
  void invalidate(const Rect& area) override;
  void pointers_changed() override;

 private:
  void build_window();
  void build_list();
  void size_link_to_text();
  void draw_text(cairo_t* cr, const TextRun& run);
  void draw_bar(cairo_t* cr);
  void bar_press(double x);
  void bar_changed();
  GdkCursor* cursor(PointerKind kind) const;
  void queue_control(ControlId id) { invalidate(state(id).rect); }

  GtkWidget* window_ = nullptr;
  GtkWidget* canvas_ = nullptr;  // GtkLayout
  GtkWidget* list_scroll_ = nullptr;
  GtkWidget* list_view_ = nullptr;
  GtkListStore* list_store_ = nullptr;
  GtkTreeViewColumn* list_column_ = nullptr;
  bool list_filling_ = false;
  guint list_click_ = 0;  // the idle source that runs the list's click
  ScrollBarModel bar_;
  guint bar_timer_ = 0;
  bool bar_repeating_ = false;
  bool bar_focused_ = false;
  GMainLoop* loop_ = nullptr;
  bool unloaded_ = false;
  ScreenRect placed_{};
  ZoomRects zoom_;

  Surface canvas_image_{kClientWidth, kClientHeight};
  bool canvas_dirty_ = true;

  GdkCursor* dialog_cursor_ = nullptr;
  GdkCursor* link_cursor_ = nullptr;
  GdkCursor* wait_cursor_ = nullptr;
  double pointer_x_ = -1, pointer_y_ = -1;
};

}  // namespace tolvi::gtk
