// What the preview window shows: the sample picture stretched over its whole
// area, on the window's light grey background.
#pragma once

#include "platform/surface.h"

namespace tolvi {

inline constexpr const char* kPreviewCaption = "Preview Window";
inline constexpr const char* kSampleAsset = "sample.jpg";
constexpr Pixel kPreviewBackground = rgb(192, 192, 192);

// A width x height image: `sample` stretched over all of it by whole rows and
// columns; the background grey shows only where there is no sample to stretch.
Surface preview_picture(const Surface& sample, int width, int height);

}  // namespace tolvi
