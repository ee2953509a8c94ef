// The size-mode table and the fit that stage a picture at its processing size.
#pragma once

#include <cstdint>

#include "platform/surface.h"

namespace tolvi {

struct Size {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Size&) const = default;
};

constexpr int16_t kSizeMode640 = 0;
constexpr int16_t kSizeMode800 = 1;
constexpr int16_t kSizeModeOwn = 2;
constexpr int16_t kSizeModeFull = 3;

// Target size of a size mode: 640 x 480, 800 x 600, the picture's own size, or the
// screen for mode 3 and every value other than 0 to 2.
Size target_size(int16_t size_mode, Size screen, Size picture);

// The desktop snapshot's size: as target_size, except that mode 2 takes the screen's size.
Size snapshot_size(int16_t size_mode, Size screen);

// The fit: the picture's longer side (its width only when strictly wider than tall)
// takes the target's side in that direction, the other side scales in proportion,
// both rounded half to even.
Size fit_size(Size target, Size picture);

// Stages `picture` into `master` for `size_mode`: mode 2 copies it 1:1 into a master
// of the picture's size, every other mode stretches it to the fit. Returns the target size.
Size stage_picture(int16_t size_mode, Size screen, const Surface& picture, Surface& master);

}  // namespace tolvi
