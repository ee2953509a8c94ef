/*
 * Works out a fitted size in floating point, then stretches the whole picture onto a surface of
 * that size.
 */
#include "platform/picture_fit.h"

#include "platform/rounding.h"

namespace tolvi {

Size fit_size(Size box, Size picture) {
  const double w = picture.width;
  const double h = picture.height;
  if (w <= 0 || h <= 0) return {0, 0};
  // The other side is not held to the box: 1000 x 900 into 640 x 480 gives 640 x 576.
  if (w > h) return {box.width, round_half_even(h * box.width / w)};
  return {round_half_even(w * box.height / h), box.height};
}

void fit_picture(const Surface& picture, Size box, Surface& out) {
  const Size fitted = fit_size(box, {picture.width(), picture.height()});
  out.resize(fitted.width, fitted.height);
  stretch_copy(out, 0, 0, fitted.width, fitted.height, picture, 0, 0, picture.width(),
               picture.height());
}

}  // namespace tolvi
