/*
 * Scales a picture to a thumbnail: the real-valued fit is rounded to pixels, the target resized to
 * it, then filled and edged.
 */
#include "settings_dialog/thumbnail.h"

#include "platform/rounding.h"
#include "settings_dialog/skin.h"

namespace tolvi {

ThumbnailFit fit_thumbnail(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const double w = width;
  const double h = height;
  // 800 x 600 gives 100 x 75; 600 x 800 gives 75 x 100.
  if (w > h) return {kThumbnailBox, h * kThumbnailBox / w};
  return {w * kThumbnailBox / h, kThumbnailBox};
}

std::string size_caption(int width, int height) {
  return "Size ： " + std::to_string(width) + " * " + std::to_string(height);
}

void draw_thumbnail(const Surface& picture, Surface& thumb) {
  const ThumbnailFit fit = fit_thumbnail(picture.width(), picture.height());
  const int tw = round_half_even(fit.width);
  const int th = round_half_even(fit.height);
  thumb.resize(tw, th);
  stretch_copy(thumb, 0, 0, tw, th, picture, 0, 0, picture.width(), picture.height());
  // Drawn last, since the stretched copy covers the whole surface.
  Draw_Edge(thumb, kEdgeRaised);
}

}  // namespace tolvi
