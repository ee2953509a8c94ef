#include "saver/staging.h"

namespace tolvi {

namespace {

constexpr Size k640{640, 480};
constexpr Size k800{800, 600};

}  // namespace

Size target_size(int16_t size_mode, Size screen, Size picture) {
  switch (size_mode) {
    case kSizeMode640:
      return k640;
    case kSizeMode800:
      return k800;
    case kSizeModeOwn:
      return picture;
    default:
      return screen;
  }
}

Size snapshot_size(int16_t size_mode, Size screen) {
  if (size_mode == kSizeModeOwn) return screen;
  return target_size(size_mode, screen, screen);
}

Size stage_picture(int16_t size_mode, Size screen, const Surface& picture, Surface& master) {
  const Size own{picture.width(), picture.height()};
  const Size target = target_size(size_mode, screen, own);
  if (size_mode == kSizeModeOwn) {
    master.resize(own.width, own.height);
    block_copy(master, 0, 0, own.width, own.height, picture, 0, 0);
    return target;
  }
  fit_picture(picture, target, master);
  return target;
}

std::optional<Size> load_staged(PictureLoader& loader, const std::string& path, int16_t size_mode,
                                Size screen, Surface& picture, Surface& master) {
  if (size_mode == kSizeModeOwn) {
    if (!loader.load(path, picture)) return std::nullopt;
    return stage_picture(size_mode, screen, picture, master);
  }
  const Size target = target_size(size_mode, screen, {});
  Size own;
  if (!loader.load_fitted(path, target, picture, own)) return std::nullopt;
  master.resize(picture.width(), picture.height());
  block_copy(master, 0, 0, picture.width(), picture.height(), picture, 0, 0);
  return target;
}

}  // namespace tolvi
