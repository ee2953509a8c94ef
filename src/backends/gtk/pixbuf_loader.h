// The picture loader of the Linux back end, on gdk-pixbuf.
//
// - BMP, GIF (first frame, whole canvas), JPEG and WMF; any other format fails.
// - Pixels a picture leaves transparent take the system window colour (white).
// - A placeable WMF comes out at its units x 96 / its inch, as on Windows (gdk-pixbuf
//   would render it at 72 per inch); a WMF without the placeable header fails, as it
//   does there.
// - A missing, truncated or corrupt file, or a picture larger than kMaxPictureSide on a
//   side or kMaxPicturePixels in all, fails and leaves the target surface unchanged.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/picture_loader.h"
#include "platform/surface.h"

namespace tolvi::gtk {

constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = 100'000'000;

// Decodes a picture held in memory into `out`; false (and `out` unchanged) on failure.
bool load_picture_bytes(std::span<const uint8_t> bytes, Surface& out);

class PixbufLoader : public PictureLoader {
 public:
  bool load(const std::string& path, Surface& out) override;
};

}  // namespace tolvi::gtk
