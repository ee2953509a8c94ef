// Where the show's output lies inside the show's window. A compositor without
// the layer shell may ignore the output a fullscreen window asks for and spread
// it over all its outputs (a kiosk compositor: one window over the whole
// layout); the show then belongs on its own output's part of the window, not
// across the seams.
#pragma once

#include <vector>

namespace tolvi::wayland {

// Units a compositor's rounding of a scaled size may take or add.
inline constexpr int kLayoutRounding = 1;

// An output's place and size in the compositor's layout, in surface units.
struct LayoutRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The part of a window of `width` x `height` units that shows `own`, in units
// from the window's top-left: the whole window, unless the window is as large
// as all of `outputs` together (give or take the rounding of a unit) and larger
// than `own`, where it lies over all of them from their top-left corner.
LayoutRect own_part(int width, int height, const LayoutRect& own,
                    const std::vector<LayoutRect>& outputs);

}  // namespace tolvi::wayland
