// The thumbnail of the selected picture: its size caption, the fit into the
// thumbnail box and the stretched copy with the raised edge over it.
#pragma once

#include <string>

#include "platform/surface.h"

namespace tolvi {

inline constexpr int kThumbnailBox = 100;   // the fit's longer side, pixels
inline constexpr int kThumbnailLeft = 192;  // Pic_K's top-left corner in its panel
inline constexpr int kThumbnailTop = 28;

// The fit in real arithmetic, before rounding.
struct ThumbnailFit {
  double width = 0;
  double height = 0;
};

// Landscape pictures get the full width, portrait and square ones the full height.
ThumbnailFit fit_thumbnail(int width, int height);

// "Size ： w * h".
std::string size_caption(int width, int height);

// Resizes `thumb` to the rounded fit of `picture`, stretches all of `picture`
// onto it (whole rows and columns dropped or repeated) and draws the raised
// edge round it.
void draw_thumbnail(const Surface& picture, Surface& thumb);

}  // namespace tolvi
