// What the settings dialog's handlers need of the window system (one of the
// services of platform/backend_contract.h). Each back end implements it over its
// widgets; unit tests implement it with a scripted host that records every call.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/surface.h"
#include "settings_dialog/form_layout.h"

namespace tolvi {

// What a button's background picture shows. kNone: nothing yet (the panel shows through).
enum class StatePicture { kNone, Img_Off, Img_On_Y, Img_On_B };

// The application-wide pointer.
enum class PointerShape { kDefault, kHourglass };

struct ScreenPoint {
  int x = 0, y = 0;
};

// A rectangle in screen pixels, as (left, top, right, bottom).
struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ScreenRect&) const = default;
};

class DialogHost {
 public:
  virtual ~DialogHost() = default;

  // --- Window ---
  // Sizes the window so that its client area is width x height and centres it on the screen.
  virtual void place_window(int client_width, int client_height) = 0;
  // The window's rectangle on the screen.
  virtual ScreenRect window_rect() = 0;
  // Where the mouse pointer is; nothing when that cannot be told.
  virtual std::optional<ScreenPoint> cursor_pos() = 0;
  // The zoom between two rectangles; returns within a quarter of a second.
  virtual void animate_rects(const ScreenRect& from, const ScreenRect& to) = 0;
  // Takes the window off the screen and ends its modal display.
  virtual void unload() = 0;
  // Ends the process at once.
  virtual void end_process() = 0;

  // --- Picture boxes (Pic_C, Pic_1_0..2, Pic_K, Pic_F) ---
  // The box's persistent image, client-sized; drawing goes here.
  virtual Surface& surface(ControlId box) = 0;
  // The texture Pic_Mbl.
  virtual const Surface& texture() = 0;
  // Puts the box's image on the screen.
  virtual void refresh(ControlId box) = 0;
  virtual void set_visible(ControlId control, bool visible) = 0;
  // Moves and resizes a control within its container (Pic_K; resizes its image too).
  virtual void move_control(ControlId control, int left, int top, int width, int height) = 0;

  // --- Buttons, captions, value boxes, swatch ---
  virtual void show_state(ControlId button, StatePicture picture) = 0;
  virtual void set_text(ControlId label, const std::string& text) = 0;
  // The swatch's background colour, 0x00BBGGRR.
  virtual void set_swatch(int32_t colorref) = 0;

  // --- List_1 (sorts itself) ---
  virtual void list_clear() = 0;
  virtual void list_add(const std::string& name) = 0;
  virtual int list_count() = 0;
  // The selected entry's text; nothing when no entry is selected.
  virtual std::optional<std::string> list_selected() = 0;
  virtual void list_set_horizontal_extent(int pixels) = 0;

  // --- HS (range kIntervalMin..kIntervalMax; the caller keeps within it) ---
  // Moves the thumb; the bar tells its changes to Tolvi_P's HS_Change with the value.
  virtual void set_bar_value(int value) = 0;

  // --- Pointers ---
  // The control shows the dialog's own pointer.
  virtual void use_dialog_pointer(ControlId control) = 0;
  virtual void set_pointer(PointerShape shape) = 0;

  // --- Services ---
  // The system colours of indexes 0 (scroll bar) to 15 (button face), 0x00BBGGRR, as they are now.
  virtual std::array<int32_t, 16> system_colors() = 0;
  // A modal colour chooser over the dialog offering preset colours and these
  // 16 custom colours (0x00BBGGRR); it cannot define new colours and does not
  // start from any current colour. The picked colour, or nothing.
  virtual std::optional<int32_t> choose_color(const std::array<int32_t, 16>& custom) = 0;
  // Hands the address to the desktop's default handler; false when that fails.
  virtual bool open_link(const std::string& address) = 0;
  // The folder browser with this title: the chosen folder, or empty text.
  virtual std::string choose_folder(const std::string& title) = 0;
  // An OK-only message box.
  virtual void message_box(const std::string& text) = 0;
  // Processes every pending event; the dialog's handlers run nested inside.
  virtual void yield() = 0;
};

}  // namespace tolvi
