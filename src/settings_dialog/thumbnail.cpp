#include "settings_dialog/thumbnail.h"

#include <cfenv>
#include <cmath>

#include "settings_dialog/skin.h"

namespace tolvi {

ThumbnailFit fit_thumbnail(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const double w = width;
  const double h = height;
  if (w > h) return {kThumbnailBox, h * kThumbnailBox / w};
  return {w * kThumbnailBox / h, kThumbnailBox};
}

int round_even(double value) {
  // nearbyint rounds in the current mode; make sure it is to nearest, ties to even.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);
  std::fesetround(saved);
  return static_cast<int>(rounded);
}

std::string size_caption(int width, int height) {
  return "Size ： " + std::to_string(width) + " * " + std::to_string(height);
}

void draw_thumbnail(const Surface& picture, Surface& thumb) {
  const ThumbnailFit fit = fit_thumbnail(picture.width(), picture.height());
  const int tw = round_even(fit.width);
  const int th = round_even(fit.height);
  thumb.resize(tw, th);
  stretch_copy(thumb, 0, 0, tw, th, picture, 0, 0, picture.width(), picture.height());
  Draw_Edge(thumb, kEdgeRaised);
}

}  // namespace tolvi
