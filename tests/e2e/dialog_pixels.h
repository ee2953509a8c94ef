// Reading the settings dialog back from the screen: the colours of its button
// pictures, and a capture saved as a PNG (the reference screenshots).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "settings_dialog/form_layout.h"

namespace tolvi::e2e {

inline int red(uint32_t p) {
  return (p >> 16) & 0xFF;
}
inline int green(uint32_t p) {
  return (p >> 8) & 0xFF;
}
inline int blue(uint32_t p) {
  return p & 0xFF;
}

// The chosen picture Img_On_Y, the resting Img_Off and the pressed Img_On_B.
inline bool yellowish(uint32_t p) {
  return red(p) > 200 && green(p) > 150 && blue(p) < 150;
}
inline bool greyish(uint32_t p) {
  return std::abs(red(p) - blue(p)) < 40 && red(p) > 150;
}
inline bool bluish(uint32_t p) {
  return blue(p) > red(p) + 60;
}

// Where a button's picture is read, in the dialog's client area: beside its
// caption's text, halfway down.
struct FormPoint {
  int x, y;
};
inline FormPoint picture_point(ControlId id) {
  const Rect r = outer_rect(id);
  return {r.left + 4, r.top + r.height / 2};
}

// The lightest and darkest green in `area` of the dialog's client area, whose
// corner lies at (left, top) of the capture: the texture is light stone, never flat.
struct GreenSpread {
  int lightest = 0, darkest = 0xFF;
};
inline GreenSpread green_spread(const Capture& shot, int left, int top, const Rect& area) {
  GreenSpread spread;
  for (int cy = area.top; cy < area.top + area.height; ++cy) {
    for (int cx = area.left; cx < area.left + area.width; ++cx) {
      const int g = green(shot.at(left + cx, top + cy));
      spread.lightest = std::max(spread.lightest, g);
      spread.darkest = std::min(spread.darkest, g);
    }
  }
  return spread;
}

inline void pause_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Writes the capture to `path` as a PNG.
inline void save_png(const Capture& shot, const std::string& path) {
  std::vector<guchar> bytes;
  for (uint32_t p : shot.pixels)
    bytes.insert(bytes.end(), {guchar(red(p)), guchar(green(p)), guchar(blue(p))});
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(bytes.data(), GDK_COLORSPACE_RGB, FALSE, 8, shot.width, shot.height,
                               shot.width * 3, nullptr, nullptr);
  gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pixbuf);
}

}  // namespace tolvi::e2e
