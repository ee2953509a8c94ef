#include "platform/picture_loader.h"

namespace tolvi {

bool PictureLoader::load_fitted(const std::string& path, Size box, Surface& out, Size& own) {
  Surface picture;
  if (!load(path, picture)) return false;
  own = {picture.width(), picture.height()};
  fit_picture(picture, box, out);
  return true;
}

}  // namespace tolvi
