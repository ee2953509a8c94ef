// The picture loader of the Win32 back end, on the system's OLE picture object.
//
// - BMP, GIF (first frame), JPEG and placeable WMF, told apart by their first
//   bytes; anything else fails (the OLE picture would also take icons and EMF).
// - Pixels a picture leaves transparent take the system window colour (white).
// - A placeable WMF comes out at its units x 96 / its inch.
// - A missing, truncated or corrupt file, a folder, a device (CON, NUL, ...),
//   or a picture larger than kMaxPictureSide on a side or kMaxPicturePixels in
//   all, fails and leaves the target surface unchanged.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/picture_loader.h"
#include "platform/surface.h"

namespace tolvi::win32 {

constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = 100'000'000;

// Decodes a picture held in memory into `out`; false (and `out` unchanged) on failure.
bool load_picture_bytes(std::span<const uint8_t> bytes, Surface& out);

class OlePictureLoader final : public PictureLoader {
 public:
  OlePictureLoader();
  ~OlePictureLoader() override;
  OlePictureLoader(const OlePictureLoader&) = delete;
  OlePictureLoader& operator=(const OlePictureLoader&) = delete;

  bool load(const std::string& path, Surface& out) override;

 private:
  bool com_started_ = false;
};

}  // namespace tolvi::win32
