// The settings dialog on Win32: one top-level window whose client area shows
// the form as FormHost paints it, with the texts drawn by GDI in the dialog's
// font over it, and native child controls for the list and the bar. Mouse
// presses are hit-tested against the form table and forwarded to Tolvi_P.
//
// At the monitor's dots per inch the window takes a whole multiple of its design
// size (dialog_scale_win32.h), and is laid out again when they change.
//
// Realised control kinds:
//   kPanel, kCaption, kValueBox, kSwatch, kPushButton, kChoiceButton,
//   kToggleButton, kPicture, kLink: painted on the client area
//   kList: a sorted LISTBOX with a horizontal extent
//   kScrollBar: a SCROLLBAR control (SBS_HORZ), followed live while dragged
//   kHiddenPicture: a surface only
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "backends/win32/dialog_assets_win32.h"
#include "backends/win32/dialog_services_win32.h"
#include "backends/win32/dib_section.h"
#include "settings_dialog/form_host.h"

namespace tolvi::win32 {

class Win32DialogHost : public DialogWindow {
 public:
  // `owner`: the window the dialog is modal over, or null. `animate` plays the zooms.
  explicit Win32DialogHost(HWND owner, AnimateRectsFn animate = DrawAnimatedRects);
  ~Win32DialogHost() override;
  Win32DialogHost(const Win32DialogHost&) = delete;
  Win32DialogHost& operator=(const Win32DialogHost&) = delete;

  // Shows the window and runs its messages until it is unloaded.
  void run_modal() override;
  HWND window() const { return window_; }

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
  int bar_value();
  std::array<int32_t, 16> system_colors() override;
  std::optional<int32_t> choose_color(const std::array<int32_t, 16>& custom) override;
  bool open_link(const std::string& address) override;
  std::string choose_folder(const std::string& title) override;
  void message_box(const std::string& text) override;
  void yield() override;

  // The window's messages.
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

 protected:
  void invalidate(const Rect& area) override;
  void pointers_changed() override;

 private:
  void create_window();
  void create_children();
  void enable_owner();
  // Takes the whole factor `scale` of the design size: fonts, canvas, child controls.
  void apply_scale(int scale);
  void dpi_changed(WPARAM wparam, LPARAM lparam);
  RECT scaled(const Rect& r) const;
  void size_link_to_text();
  void paint();
  void draw_texts(HDC dc);
  void scrolled(WPARAM wparam);
  void command(WPARAM wparam, LPARAM lparam);
  void mouse_down(LPARAM lparam);
  void mouse_up();
  bool set_cursor(HWND over);
  HCURSOR cursor(PointerKind kind) const;

  AnimateRectsFn animate_;
  HWND owner_ = nullptr;
  bool hidden_owner_ = false;    // owner_ is a hidden window of our own
  bool owner_disabled_ = false;  // disabled by us while the dialog runs
  HWND window_ = nullptr;
  HWND list_ = nullptr;
  HWND bar_ = nullptr;
  HFONT font_ = nullptr;
  HFONT link_font_ = nullptr;
  DialogCursors cursors_;
  Surface canvas_{kClientWidth, kClientHeight};  // the form at its design size
  std::unique_ptr<DibSection> canvas_dib_;  // the canvas at the scale, with its texts, off screen
  int scale_ = 1;                           // whole factor of the 96-dpi design size
  int list_extent_ = 0;                     // the list's horizontal extent at the design size
  bool canvas_dirty_ = true;
  bool unloaded_ = false;
};

}  // namespace tolvi::win32
