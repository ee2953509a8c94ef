#include "saver/staging.h"

#include "startup/rounding.h"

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

Size fit_size(Size target, Size picture) {
  const double w = picture.width;
  const double h = picture.height;
  if (w <= 0 || h <= 0) return {0, 0};
  if (w > h) return {target.width, round_half_even(h * target.width / w)};
  return {round_half_even(w * target.height / h), target.height};
}

Size stage_picture(int16_t size_mode, Size screen, const Surface& picture, Surface& master) {
  const Size own{picture.width(), picture.height()};
  const Size target = target_size(size_mode, screen, own);
  if (size_mode == kSizeModeOwn) {
    master.resize(own.width, own.height);
    block_copy(master, 0, 0, own.width, own.height, picture, 0, 0);
    return target;
  }
  const Size fitted = fit_size(target, own);
  master.resize(fitted.width, fitted.height);
  stretch_copy(master, 0, 0, fitted.width, fitted.height, picture, 0, 0, own.width, own.height);
  return target;
}

}  // namespace tolvi
