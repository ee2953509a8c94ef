// The half of a dialog host that every window system shares: the state of
// each control of the form (place, visibility, state picture, text), the
// persistent images of the picture boxes, the swatch, the drawing of all of it
// onto one client-sized canvas, the hit test of the mouse against the form and
// the choice of pointer. A back end adds the window, the native list and bar,
// the services, and draws the texts in its own font.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "settings_dialog/dialog_host.h"
#include "settings_dialog/form_layout.h"

namespace tolvi {

class Tolvi_P;

// The three state pictures of the buttons, 95 x 20 each. Their pixels keep the
// opacity in the top byte (0 transparent to 255 opaque) over 0x00RRGGBB.
struct StatePictures {
  Surface off, on_y, on_b;
};

// The picture `picture` shows, or null for none.
const Surface* state_picture(const StatePictures& pictures, StatePicture picture);

// Stretches `picture` (opacity in its top byte) onto `at` of `dst`, nearest
// neighbour by pixel centres, blended over what is there. Clipped to `dst`.
void stretch_blend(Surface& dst, const Rect& at, const Surface& picture);

// Which pointer the mouse shows.
enum class PointerKind { kArrow, kDialog, kLink, kWait };

// One text of the form as the back end draws it.
struct TextRun {
  ControlId id;
  std::string text;  // UTF-8
  Rect box;          // the area it is placed in (client coordinates)
  bool clip;         // kept inside `box`; a transparent caption may run on past it
  bool underlined;
  Pixel color;
};

// Where a text of width x height pixels starts (its top-left corner) in its run's box.
struct TextOrigin {
  double x = 0, y = 0;
};
TextOrigin text_origin(const TextRun& run, int width, int height);

class FormHost : public DialogHost {
 public:
  struct ControlState {
    Rect rect;  // outer rectangle in the client area
    bool visible = true;
    StatePicture state = StatePicture::kNone;
    std::string text;
    bool dialog_pointer = false;
  };

  FormHost(Surface texture, StatePictures pictures);

  // The handlers that the window's events go to.
  void attach(Tolvi_P* form) { form_ = form; }
  Tolvi_P* form() const { return form_; }

  // --- DialogHost: the form's state ---
  Surface& surface(ControlId box) override;
  const Surface& texture() override { return texture_; }
  void refresh(ControlId box) override { invalidate(state(box).rect); }
  void set_visible(ControlId control, bool visible) override;
  void move_control(ControlId control, int left, int top, int width, int height) override;
  void show_state(ControlId button, StatePicture picture) override;
  void set_text(ControlId label, const std::string& text) override;
  void set_swatch(int32_t colorref) override;
  void use_dialog_pointer(ControlId control) override;
  void set_pointer(PointerShape shape) override;
  // The standard desktop scheme's; a back end that can ask the system does.
  std::array<int32_t, 16> system_colors() override;

  // --- Drawing (form_painter.cpp) ---
  // Draws every control but the list and the bar, without texts, onto `canvas`
  // (client-sized): the panels' borders and images, the value boxes, the swatch,
  // the button pictures, the thumbnail.
  void paint(Surface& canvas) const;
  // The texts to draw over the painted canvas, in the form's order.
  std::vector<TextRun> texts() const;

  // --- Mouse ---
  // The control that takes the mouse at (x, y) of the client area: a button's
  // caption, the link, the bar.
  std::optional<ControlId> mouse_target(int x, int y) const;
  // Any mouse button went down at (x, y): forwarded to the control there.
  void press_at(int x, int y);
  // The mouse button came up: delivered to the control that took the press.
  void release_press();
  // The pointer shown at (x, y) of the canvas, and over the list.
  PointerKind pointer_at(int x, int y) const;
  PointerKind list_pointer() const;

  const ControlState& state(ControlId id) const { return controls_[index(id)]; }

 protected:
  // The area of the client that must be drawn again.
  virtual void invalidate(const Rect& area) = 0;
  // The pointers to show have changed.
  virtual void pointers_changed() {}
  ControlState& state(ControlId id) { return controls_[index(id)]; }

 private:
  static std::size_t index(ControlId id) { return static_cast<std::size_t>(id); }

  Tolvi_P* form_ = nullptr;
  std::array<ControlState, kControlCount> controls_{};
  std::array<Surface, kControlCount> images_{};
  Surface texture_;
  StatePictures pictures_;
  int32_t swatch_ = colorref_from_pixel(kSwatchDesignColor);
  std::optional<ControlId> pressed_;
  PointerShape pointer_shape_ = PointerShape::kDefault;
};

// A back end's dialog window: the form host with its modal display
// (platform/backend_contract.h). The core builds Tolvi_P over it and attaches it.
class DialogWindow : public FormHost {
 public:
  using FormHost::FormHost;
  // Shows the window and runs until it is unloaded.
  virtual void run_modal() = 0;
};

}  // namespace tolvi
