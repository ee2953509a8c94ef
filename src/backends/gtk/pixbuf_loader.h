// The picture loader of the Linux back end, on gdk-pixbuf.
//
// - BMP, GIF (first frame, whole canvas), JPEG and WMF; any other format fails.
// - Pixels a picture leaves transparent take the system window colour (white).
// - A placeable WMF comes out at its units x 96 / its inch, as on Windows (gdk-pixbuf
//   would render it at 72 per inch); a WMF without the placeable header fails, as it
//   does there.
// - A missing, truncated or corrupt file, or a picture larger than kMaxPictureSide on a
//   side or kMaxPicturePixels in all, fails and leaves the target surface unchanged; so
//   does anything but a regular file of at most kMaxPictureFileBytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "backends/posix/picture_process.h"
#include "platform/picture_loader.h"
#include "platform/surface.h"

namespace tolvi::gtk {

// Decodes a picture held in memory into `out`; false (and `out` unchanged) on failure.
bool load_picture_bytes(std::span<const uint8_t> bytes, Surface& out);

// Decodes the picture open on `fd`, read to its end, into `out`; false (and `out`
// unchanged) on failure.
bool load_picture_fd(int fd, Surface& out);

// Decodes in this process: for the program's own pictures and for tools. Pictures from
// outside go through the isolated loader (isolated_loader.h).
class PixbufLoader : public PictureLoader {
 public:
  bool load(const std::string& path, Surface& out) override;
};

}  // namespace tolvi::gtk
