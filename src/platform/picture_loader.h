// The picture loader: BMP, GIF, JPEG and WMF files into a surface.
#pragma once

#include <string>

#include "platform/surface.h"

namespace tolvi {

class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  // Replaces `out` with the picture at `path`, at its own size. On failure
  // returns false and leaves `out` as it was.
  virtual bool load(const std::string& path, Surface& out) = 0;
};

}  // namespace tolvi
