// The fit of a picture into a box: the one rule by which the saver stages a picture
// at a processing size and the dialog makes its thumbnail.
#pragma once

#include <cstdint>

#include "platform/surface.h"

namespace tolvi {

struct Size {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Size&) const = default;
};

// The picture's longer side (its width only when strictly wider than tall) takes the
// box's side in that direction, the other side scales in proportion, both rounded
// half to even. A picture without area fits as 0 x 0.
Size fit_size(Size box, Size picture);

// Resizes `out` to fit_size(box, picture's size) and stretches all of `picture` onto
// it, whole rows and columns dropped or repeated, never blended.
void fit_picture(const Surface& picture, Size box, Surface& out);

}  // namespace tolvi
