/*
 * Fills the picture with the background first, then stretches the sample's full extent over it.
 */
#include "preview/preview_picture.h"

namespace tolvi {

Surface preview_picture(const Surface& sample, int width, int height) {
  Surface picture(width, height, kPreviewBackground);
  stretch_copy(picture, 0, 0, width, height, sample, 0, 0, sample.width(), sample.height());
  return picture;
}

}  // namespace tolvi
