// The settings dialog on GTK 3: one window whose client area is a canvas that
// draws the form's panels, buttons, captions, value boxes, swatch and
// thumbnail from their persistent images, with native widgets for the list and
// the scroll bar. Mouse presses are hit-tested against the form table and
// forwarded to Tolvi_P.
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
#include <optional>
#include <string>

#include "backends/gtk/dialog_scroll_bar.h"
#include "platform/surface.h"
#include "settings_dialog/dialog_host.h"
#include "settings_dialog/form_layout.h"

namespace tolvi {
class Tolvi_P;
}

namespace tolvi::gtk {

class GtkDialogHost;

// The dialog's font at its pixel size; the caller frees it.
PangoFontDescription* dialog_font();
// `text` laid out for `widget` in the dialog's font; the caller unrefs it.
PangoLayout* dialog_layout(GtkWidget* widget, const std::string& text);

// Connects the canvas's drawing and mouse signals, and the children's mapping (dialog_canvas.cpp).
void connect_canvas(GtkWidget* canvas, GtkDialogHost* host, GtkWidget* list);

class GtkDialogHost : public DialogHost {
 public:
  GtkDialogHost();
  ~GtkDialogHost() override;
  GtkDialogHost(const GtkDialogHost&) = delete;
  GtkDialogHost& operator=(const GtkDialogHost&) = delete;

  // The handlers that the window's events go to.
  void attach(Tolvi_P* form) { form_ = form; }
  // Shows the window and runs until it is unloaded.
  void run_modal();
  GtkWindow* window() const { return GTK_WINDOW(window_); }

  // --- DialogHost ---
  void place_window(int client_width, int client_height) override;
  ScreenRect window_rect() override;
  std::optional<ScreenPoint> cursor_pos() override;
  void animate_rects(const ScreenRect& from, const ScreenRect& to) override;
  void unload() override;
  void end_process() override;
  Surface& surface(ControlId box) override;
  const Surface& texture() override { return texture_; }
  void refresh(ControlId box) override;
  void set_visible(ControlId control, bool visible) override;
  void move_control(ControlId control, int left, int top, int width, int height) override;
  void show_state(ControlId button, StatePicture picture) override;
  void set_text(ControlId label, const std::string& text) override;
  std::string text(ControlId label) override;
  void set_swatch(int32_t colorref) override;
  int32_t swatch() override { return swatch_; }
  void list_clear() override;
  void list_add(const std::string& name) override;
  int list_count() override;
  std::optional<std::string> list_selected() override;
  void list_set_horizontal_extent(int pixels) override;
  void set_bar_value(int value) override;
  int bar_value() override;
  void use_dialog_pointer(ControlId control) override;
  void set_pointer(PointerShape shape) override;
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
  // The list's selection changed: a click on an entry unless the list is being filled or emptied.
  void list_selection_changed();

 private:
  struct ControlState {
    Rect rect;  // outer rectangle in the client area
    bool visible = true;
    StatePicture state = StatePicture::kNone;
    std::string text;
    bool dialog_pointer = false;
  };

  void build_window();
  void build_list();
  void size_link_to_text();
  void draw_panel(cairo_t* cr, ControlId id);
  void draw_control(cairo_t* cr, const Control& c);
  void draw_button(cairo_t* cr, const Control& c);
  void draw_text(cairo_t* cr, const Control& c, const Rect& box, bool centred);
  void draw_image(cairo_t* cr, const Surface& image, const Rect& at);
  void draw_bar(cairo_t* cr);
  void bar_press(double x);
  void bar_changed();
  std::optional<ControlId> mouse_target(double x, double y) const;
  GdkCursor* cursor_at(double x, double y) const;
  void queue_control(ControlId id);
  ControlState& state(ControlId id) { return controls_[static_cast<std::size_t>(id)]; }
  const ControlState& state(ControlId id) const { return controls_[static_cast<std::size_t>(id)]; }

  Tolvi_P* form_ = nullptr;
  GtkWidget* window_ = nullptr;
  GtkWidget* canvas_ = nullptr;  // GtkLayout
  GtkWidget* list_scroll_ = nullptr;
  GtkWidget* list_view_ = nullptr;
  GtkListStore* list_store_ = nullptr;
  GtkTreeViewColumn* list_column_ = nullptr;
  bool list_filling_ = false;
  ScrollBarModel bar_;
  guint bar_timer_ = 0;
  bool bar_repeating_ = false;
  bool bar_focused_ = false;
  GMainLoop* loop_ = nullptr;
  bool unloaded_ = false;
  ScreenRect placed_{};

  std::array<ControlState, kControlCount> controls_{};
  std::array<Surface, kControlCount> images_{};
  Surface texture_;
  cairo_surface_t* state_pictures_[3] = {nullptr, nullptr, nullptr};  // Off, On_Y, On_B
  int32_t swatch_ = 0x00FFFFFF;                                       // white at design
  std::optional<ControlId> pressed_;

  GdkCursor* dialog_cursor_ = nullptr;
  GdkCursor* link_cursor_ = nullptr;
  GdkCursor* wait_cursor_ = nullptr;
  PointerShape pointer_shape_ = PointerShape::kDefault;
  double pointer_x_ = -1, pointer_y_ = -1;
};

}  // namespace tolvi::gtk
