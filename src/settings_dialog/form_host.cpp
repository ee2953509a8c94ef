/*
 * Keeps the dialog's control states and images in arrays indexed by ControlId, filled once from
 * the form table. Setters change a state and then invalidate the area it covers, so the window
 * draws it again later. Mouse presses go the other way: a hit test finds the control, and the
 * attached form's handlers get the press and later the release.
 */
#include "settings_dialog/form_host.h"

#include <algorithm>
#include <utility>

#include "settings_dialog/settings_dialog.h"
#include "settings_dialog/skin.h"

namespace tolvi {

namespace {

bool has_image(ControlKind kind) {
  return kind == ControlKind::kPanel || kind == ControlKind::kPicture ||
         kind == ControlKind::kHiddenPicture;
}

Pixel image_background(ControlKind kind) {
  if (kind == ControlKind::kPicture) return kValueBoxColor;
  if (kind == ControlKind::kHiddenPicture) return kScratchColor;
  return 0;
}

bool takes_mouse(ControlKind kind) {
  return is_button(kind) || kind == ControlKind::kLink || kind == ControlKind::kScrollBar;
}

}  // namespace

FormHost::FormHost(Surface texture, StatePictures pictures)
    : texture_(std::move(texture)), pictures_(std::move(pictures)) {
  for (const Control& c : form_controls()) {
    ControlState& s = state(c.id);
    s.rect = outer_rect(c.id);
    s.visible = c.kind != ControlKind::kHiddenPicture;
    s.text = c.caption;
    // Panels and picture boxes alone get a client-sized image; for other controls surface() gives
    // an image that was never sized.
    if (!has_image(c.kind)) continue;
    const Rect r = client_rect(c.id);
    images_[index(c.id)] = Surface(r.width, r.height, image_background(c.kind));
  }
}

Surface& FormHost::surface(ControlId box) {
  return images_[index(box)];
}

void FormHost::set_visible(ControlId control, bool visible) {
  state(control).visible = visible;
  invalidate(state(control).rect);
}

void FormHost::move_control(ControlId id, int left, int top, int width, int height) {
  // The old place is invalidated as well as the new one, or the control would stay drawn where it
  // was.
  invalidate(state(id).rect);
  // The position counts from the container's client area: Pic_1_1's starts at (204, 16), so Pic_K
  // moved to (192, 28) lands at (396, 44).
  const Rect base = client_rect(control(id).container);
  state(id).rect = {base.left + left, base.top + top, width, height};
  if (has_image(control(id).kind)) surface(id).resize(width, height);
  invalidate(state(id).rect);
}

void FormHost::show_state(ControlId button, StatePicture picture) {
  state(button).state = picture;
  invalidate(state(button).rect);
}

void FormHost::set_text(ControlId label, const std::string& text) {
  state(label).text = text;
  Rect area = state(label).rect;
  // A transparent caption may run on past its width (see texts()): what the old
  // text drew there is drawn again too, up to the client's right edge.
  const ControlKind kind = control(label).kind;
  if (kind == ControlKind::kCaption || kind == ControlKind::kLink) {
    area.width = std::max(area.width, kClientWidth - area.left);
  }
  invalidate(area);
}

void FormHost::set_swatch(int32_t colorref) {
  swatch_ = colorref;
  invalidate(state(ControlId::lbl_Color).rect);
}

void FormHost::use_dialog_pointer(ControlId control) {
  state(control).dialog_pointer = true;
  pointers_changed();
}

void FormHost::set_pointer(PointerShape shape) {
  pointer_shape_ = shape;
  pointers_changed();
}

std::array<int32_t, 16> FormHost::system_colors() {
  return classic_system_colors();
}

std::optional<ControlId> FormHost::mouse_target(int x, int y) const {
  const auto controls = form_controls();
  // Going backwards lets the control listed later win where two overlap.
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    if (!takes_mouse(it->kind) || !state(it->id).visible) continue;
    // A button takes the mouse on its caption strip, not on its whole outer rectangle.
    const Rect r = is_button(it->kind) ? caption_rect(it->id) : state(it->id).rect;
    if (r.contains(x, y)) return it->id;
  }
  return std::nullopt;
}

void FormHost::press_at(int x, int y) {
  const std::optional<ControlId> target = mouse_target(x, y);
  if (!target || !form_) return;
  // Noted before the handler runs, since a handler that yields can have the release delivered
  // inside it.
  pressed_ = target;
  form_->mouse_down(*target);
}

void FormHost::release_press() {
  if (!pressed_ || !form_) return;
  const ControlId target = *pressed_;
  // Cleared before the handler runs, so a release arriving while it yields is not delivered a
  // second time. The control that took the press gets the release, wherever the mouse is by then.
  pressed_.reset();
  form_->mouse_up(target);
}

PointerKind FormHost::pointer_at(int x, int y) const {
  // The hourglass overrides whatever control is under the mouse.
  if (pointer_shape_ == PointerShape::kHourglass) return PointerKind::kWait;
  const std::optional<ControlId> target = mouse_target(x, y);
  if (!target) return PointerKind::kArrow;
  if (*target == ControlId::lbl_URL) return PointerKind::kLink;
  return state(*target).dialog_pointer ? PointerKind::kDialog : PointerKind::kArrow;
}

PointerKind FormHost::list_pointer() const {
  if (pointer_shape_ == PointerShape::kHourglass) return PointerKind::kWait;
  return state(ControlId::List_1).dialog_pointer ? PointerKind::kDialog : PointerKind::kArrow;
}

}  // namespace tolvi
