// Draws the form onto one canvas from the controls' state and images; the
// texts are placed here and drawn by the back end in its own font.
#include <algorithm>

#include "settings_dialog/form_host.h"

namespace tolvi {

namespace {

constexpr double kTextPad = 2;
constexpr Pixel kTextColor = rgb(0, 0, 0);
constexpr Pixel kLinkColor = rgb(0, 0, 192);

void fill(Surface& canvas, const Rect& r, Pixel p) {
  fill_rect(canvas, r.left, r.top, r.left + r.width, r.top + r.height, p);
}

// One ring of a 3-D edge: `top_left` on the top and left, `bottom_right` on the bottom and right.
void ring(Surface& canvas, const Rect& r, Pixel top_left, Pixel bottom_right) {
  fill(canvas, {r.left, r.top, r.width - 1, 1}, top_left);
  fill(canvas, {r.left, r.top, 1, r.height - 1}, top_left);
  fill(canvas, {r.left, r.top + r.height - 1, r.width, 1}, bottom_right);
  fill(canvas, {r.left + r.width - 1, r.top, 1, r.height}, bottom_right);
}

Rect inset(const Rect& r, int by) {
  return {r.left + by, r.top + by, r.width - 2 * by, r.height - 2 * by};
}

// A panel's sunken 2-pixel border.
void sunken_double(Surface& canvas, const Rect& r) {
  ring(canvas, r, kColor3dShadow, kColor3dHighlight);
  ring(canvas, inset(r, 1), kColor3dDarkShadow, kColor3dLight);
}

void sunken_single(Surface& canvas, const Rect& r) {
  ring(canvas, r, kColor3dShadow, kColor3dHighlight);
}

void copy_image(Surface& canvas, const Surface& image, const Rect& at) {
  block_copy(canvas, at.left, at.top, std::min(at.width, image.width()),
             std::min(at.height, image.height()), image, 0, 0);
}

// x * y / 255, rounded to nearest.
uint32_t times(uint32_t x, uint32_t y) {
  const uint32_t t = x * y + 0x80;
  return ((t >> 8) + t) >> 8;
}

// `over` (opacity in its top byte) laid over `under`: the colour is weighted by
// its opacity first, then what shows through is added.
Pixel blend(Pixel under, Pixel over) {
  const uint32_t a = over >> 24;
  if (a == 255) return over & 0xFFFFFFu;
  if (a == 0) return under;
  Pixel out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t u = (under >> shift) & 0xFF;
    const uint32_t o = (over >> shift) & 0xFF;
    out |= std::min<uint32_t>(255, times(o, a) + times(u, 255 - a)) << shift;
  }
  return out;
}

}  // namespace

const Surface* state_picture(const StatePictures& pictures, StatePicture picture) {
  switch (picture) {
    case StatePicture::Img_Off:
      return &pictures.off;
    case StatePicture::Img_On_Y:
      return &pictures.on_y;
    case StatePicture::Img_On_B:
      return &pictures.on_b;
    default:
      return nullptr;
  }
}

void stretch_blend(Surface& dst, const Rect& at, const Surface& picture) {
  if (at.width <= 0 || at.height <= 0 || picture.width() <= 0 || picture.height() <= 0) return;
  for (int y = std::max(0, -at.top); y < at.height && at.top + y < dst.height(); ++y) {
    const int sy = static_cast<int>((2 * y + 1) * int64_t{picture.height()} / (2 * at.height));
    const Pixel* from = picture.row(sy);
    Pixel* to = dst.row(at.top + y);
    for (int x = std::max(0, -at.left); x < at.width && at.left + x < dst.width(); ++x) {
      const int sx = static_cast<int>((2 * x + 1) * int64_t{picture.width()} / (2 * at.width));
      to[at.left + x] = blend(to[at.left + x], from[sx]);
    }
  }
}

void FormHost::paint(Surface& canvas) const {
  for (const Control& c : form_controls()) {
    const ControlState& s = state(c.id);
    if (!s.visible) continue;
    switch (c.kind) {
      case ControlKind::kPanel:
        sunken_double(canvas, s.rect);
        copy_image(canvas, images_[index(c.id)], inset(s.rect, border_width(c.kind)));
        break;
      case ControlKind::kValueBox:
        fill(canvas, s.rect, kValueBoxColor);
        sunken_single(canvas, s.rect);
        break;
      case ControlKind::kSwatch:
        fill(canvas, s.rect, pixel_from_colorref(swatch_));
        sunken_single(canvas, s.rect);
        break;
      case ControlKind::kPicture:
        copy_image(canvas, images_[index(c.id)], s.rect);
        break;
      default:
        if (!is_button(c.kind)) break;
        if (const Surface* picture = state_picture(pictures_, s.state)) {
          stretch_blend(canvas, s.rect, *picture);
        }
        break;
    }
  }
}

std::vector<TextRun> FormHost::texts() const {
  std::vector<TextRun> runs;
  for (const Control& c : form_controls()) {
    const ControlState& s = state(c.id);
    if (!s.visible || s.text.empty()) continue;
    const bool button = is_button(c.kind);
    if (!button && c.kind != ControlKind::kCaption && c.kind != ControlKind::kLink &&
        c.kind != ControlKind::kValueBox) {
      continue;
    }
    Rect box = s.rect;
    if (button) box = caption_rect(c.id);
    if (c.kind == ControlKind::kValueBox) box = client_rect(c.id);
    // Boxes and buttons keep their text inside; a transparent caption may run on
    // past its width, as the heading fonts here are wider than the design's.
    const bool clip = button || c.kind == ControlKind::kValueBox;
    runs.push_back({c.id, s.text, box, clip, (c.flags & kUnderlined) != 0,
                    c.kind == ControlKind::kLink ? kLinkColor : kTextColor});
  }
  return runs;
}

TextOrigin text_origin(const TextRun& run, int width, int height) {
  const Control& c = control(run.id);
  const Rect& box = run.box;
  double x = box.left;
  if (is_button(c.kind)) x = box.left + (box.width - width) / 2.0;
  if (c.flags & kRightAligned) x = box.left + box.width - width - kTextPad;
  if (c.kind == ControlKind::kValueBox && !(c.flags & kRightAligned)) x += kTextPad;
  return {x, box.top + (box.height - height) / 2.0};
}

}  // namespace tolvi
