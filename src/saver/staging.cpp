/*
 * Works out the size a picture is processed at for a size mode and brings the picture into the
 * master at that size. Both ways of staging rest on target_size: stage_picture starts from a whole
 * picture in memory, while load_staged has the loader deliver just the part a view can show and
 * checks it before touching the master.
 */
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
  // Mode 2 has already returned, so the screen passed as the picture's size is never used.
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

std::optional<Size> staging_box(int16_t size_mode, Size screen) {
  if (size_mode == kSizeModeOwn) return std::nullopt;
  return target_size(size_mode, screen, {});
}

std::optional<Staged> load_staged(PictureLoader& loader, const std::string& path, int16_t size_mode,
                                  const PictureView& view, Surface& picture, Surface& master) {
  const std::optional<Size> box = staging_box(size_mode, view.screen);
  Surface part_pixels(0, 0, picture.background());  // `picture` is untouched on failure
  PicturePart part;
  if (!loader.take_part(path, box, view, part_pixels, part)) return std::nullopt;
  const PictureRect& held = part.held;
  // The part must lie inside the whole picture and match its pixels: one held from column 100 to
  // 740 needs pixels 640 wide.
  if (held.left < 0 || held.top < 0 || held.right > part.whole.width ||
      held.bottom > part.whole.height || held.width() != part_pixels.width() ||
      held.height() != part_pixels.height()) {
    return std::nullopt;  // not a part of the picture it says
  }
  if (&master.storage() == &part_pixels.storage()) {
    // Master takes the loaded pixels as they are (its own are let go at once), keeping
    // its background colour.
    const Pixel back = master.background();
    master = std::move(part_pixels);
    master.keep_pixels_with_background(back);
  } else {
    master.resize(held.width(), held.height());
    block_copy(master, 0, 0, held.width(), held.height(), part_pixels, 0, 0);
  }
  picture = Surface(0, 0, picture.background());
  // Without a box (mode 2) the target is the whole picture's size, not the size of the part held.
  return Staged{box ? *box : part.whole, part};
}

}  // namespace tolvi
