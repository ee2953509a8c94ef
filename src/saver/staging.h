// The size-mode table and the fit that stage a picture at its processing size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/picture_fit.h"
#include "platform/picture_loader.h"
#include "platform/picture_view.h"
#include "platform/surface.h"

namespace tolvi {

constexpr int16_t kSizeMode640 = 0;
constexpr int16_t kSizeMode800 = 1;
constexpr int16_t kSizeModeOwn = 2;

// Target size of a size mode: 640 x 480, 800 x 600, the picture's own size, or the
// screen for mode 3 and every value other than 0 to 2.
Size target_size(int16_t size_mode, Size screen, Size picture);

// The desktop snapshot's size: as target_size, except that mode 2 takes the screen's size.
Size snapshot_size(int16_t size_mode, Size screen);

// Stages `picture` into `master` for `size_mode`: mode 2 copies it 1:1 into a master
// of the picture's size, every other mode stretches it to the fit. Returns the target size.
Size stage_picture(int16_t size_mode, Size screen, const Surface& picture, Surface& master);

// The box a picture is fitted into for `size_mode` on `screen`: none in mode 2 (the
// picture's own size).
std::optional<Size> staging_box(int16_t size_mode, Size screen);

// What a staging put into Master: the size mode's target size, and which part of the
// picture as staged Master holds.
struct Staged {
  Size target;
  PicturePart part;
};

// Loads the part of the picture at `path` that `view` can show into `picture` and
// stages it into `master`: the part of what stage_picture would make from the picture
// at its own size (on view.screen). Every mode but 2 has the loader fit it to the
// target, and every mode has it cut to the part, so only those pixels reach `picture`.
// The load is the one started ahead for it when there is one (PictureLoader::take_part).
// Nothing, with `picture` and `master` untouched, when the picture cannot be loaded.
// `picture` is left empty: `master` holds the pixels.
std::optional<Staged> load_staged(PictureLoader& loader, const std::string& path, int16_t size_mode,
                                  const PictureView& view, Surface& picture, Surface& master);

}  // namespace tolvi
