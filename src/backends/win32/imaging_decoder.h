// Pictures decoded by the system's imaging component (WIC): PNG, BMP, GIF
// (first frame), JPEG and the other formats it has codecs for.
#pragma once

#include <span>
#include <string>

#include "platform/picture_loader.h"
#include "platform/surface.h"

namespace tolvi::win32 {

// The pixels with the opacity in each pixel's top byte; empty when the bytes or
// the file cannot be decoded.
Surface decode_bytes(std::span<const unsigned char> bytes);
Surface decode_file(const std::string& path);

// The top byte of every pixel cleared.
void drop_alpha(Surface& picture);

// Pictures for the dialog's thumbnail, opaque.
class ImagingPictureLoader : public PictureLoader {
 public:
  bool load(const std::string& path, Surface& out) override;
};

}  // namespace tolvi::win32
