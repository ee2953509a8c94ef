/*
 * Builds the fitted and partial loads on top of load: the whole picture is decoded, then fitted,
 * then cut. Results are assigned only after loading succeeds.
 */
#include "platform/picture_loader.h"

namespace tolvi {

bool PictureLoader::load_fitted(const std::string& path, Size box, Surface& out, Size& own) {
  Surface picture;
  if (!load(path, picture)) return false;
  own = {picture.width(), picture.height()};
  fit_picture(picture, box, out);
  return true;
}

bool PictureLoader::load_part(const std::string& path, std::optional<Size> box,
                              const PictureView& view, Surface& out, PicturePart& part) {
  // Takes the background of `out` along, so moving the whole picture into `out` keeps it just as
  // cut_picture does.
  Surface picture(0, 0, out.background());
  Size own;
  if (box ? !load_fitted(path, *box, picture, own) : !load(path, picture)) return false;
  const Size whole{picture.width(), picture.height()};
  const PictureRect held = held_part(whole, view);
  if (held == PictureRect{0, 0, whole.width, whole.height}) {
    out = std::move(picture);
  } else {
    cut_picture(picture, held, out);
  }
  part = {whole, held};
  return true;
}

}  // namespace tolvi
