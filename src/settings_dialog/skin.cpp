#include "settings_dialog/skin.h"

namespace tolvi {

namespace {

// Scroll bar, desktop, active caption, inactive caption, menu, window, window
// frame, menu text, window text, caption text, active border, inactive border,
// application workspace, highlight, highlight text, button face.
constexpr std::array<int32_t, 16> kClassicColors = {
    colorref(192, 192, 192), colorref(0, 128, 128),   colorref(0, 0, 128),
    colorref(128, 128, 128), colorref(192, 192, 192), colorref(255, 255, 255),
    colorref(0, 0, 0),       colorref(0, 0, 0),       colorref(0, 0, 0),
    colorref(255, 255, 255), colorref(192, 192, 192), colorref(192, 192, 192),
    colorref(128, 128, 128), colorref(0, 0, 128),     colorref(255, 255, 255),
    colorref(192, 192, 192)};

}  // namespace

void Tile_Back(Surface& box, const Surface& texture, int outer_width, int outer_height) {
  const int w = texture.width();
  const int h = texture.height();
  if (w <= 0 || h <= 0) return;
  int x = 0;
  int y = 0;
  for (;;) {
    block_copy(box, x, y, w, h, texture, 0, 0);
    if (y > outer_height) {
      if (x > outer_width) return;
      x += w;
      y = 0;
    } else {
      y += h;
    }
  }
}

void Draw_Edge(Surface& box, int edge_type) {
  draw_edge(box, 0, 0, box.width(), box.height(), edge_type);
}

std::array<int32_t, 16> classic_system_colors() {
  return kClassicColors;
}

}  // namespace tolvi
