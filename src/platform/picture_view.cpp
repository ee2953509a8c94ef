/*
 * Finds which pixels of a centred picture are needed and cuts them out. centred_offset places the
 * picture, shown_part clips it to the screen, and held_part widens that by the margin.
 */
#include "platform/picture_view.h"

#include <algorithm>

namespace tolvi {

int centred_offset(int screen, int picture) {
  const int difference = screen - picture;
  // Division truncates towards zero, so negatives are rounded down by hand: screen 800, picture
  // 803 gives -(4 / 2) = -2, not -1.
  return difference >= 0 ? difference / 2 : -((1 - difference) / 2);
}

PictureRect shown_part(Size picture, Size screen) {
  const int left = centred_offset(screen.width, picture.width);
  const int top = centred_offset(screen.height, picture.height);
  return {std::max(0, -left), std::max(0, -top), std::min(picture.width, screen.width - left),
          std::min(picture.height, screen.height - top)};
}

PictureRect held_part(Size picture, const PictureView& view) {
  const PictureRect shown = shown_part(picture, view.screen);
  if (shown.empty()) return {0, 0, picture.width, picture.height};
  const int m = std::max(view.margin, 0);
  // Screen width 800, picture width 1000 and margin 20: columns 100 to 900 are shown, 80 to 920
  // held.
  return {std::max(0, shown.left - m), std::max(0, shown.top - m),
          std::min(picture.width, shown.right + m), std::min(picture.height, shown.bottom + m)};
}

void cut_picture(const Surface& picture, const PictureRect& part, Surface& out) {
  Surface cut(part.width(), part.height(), out.background());
  block_copy(cut, 0, 0, part.width(), part.height(), picture, part.left, part.top);
  out = std::move(cut);
}

}  // namespace tolvi
