// What of a picture can reach the screen: the part a picture centred on the screen
// shows there, and round it the margin that a frame's displaced pieces may read from.
// The saver keeps only that part of a picture larger than the screen, so its memory
// follows the screen's size, not the picture's; the decoder cuts it out before the
// hand-back.
#pragma once

#include <optional>

#include "platform/picture_fit.h"
#include "platform/surface.h"

namespace tolvi {

// The columns [left, right) of the rows [top, bottom).
struct PictureRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return left >= right || top >= bottom; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const PictureRect&) const = default;
};

// A picture centred on a screen of `screen`, and how far from the shown part a frame
// may read.
struct PictureView {
  Size screen;
  int margin = 0;
  bool operator==(const PictureView&) const = default;
};

// A part of a picture: `held` of a picture of `whole` pixels.
struct PicturePart {
  Size whole;
  PictureRect held;
  bool operator==(const PicturePart&) const = default;
};

// Where a picture of `picture` pixels starts on a screen of `screen` pixels when
// centred: half the difference, rounded down (an odd difference puts the extra pixel
// right of or below the picture).
int centred_offset(int screen, int picture);

// The part of a picture centred on `screen` that lies on the screen.
PictureRect shown_part(Size picture, Size screen);

// The shown part grown by the view's margin on every side, within the picture: every
// pixel a frame can read. The whole picture when it fits inside that.
PictureRect held_part(Size picture, const PictureView& view);

// `picture` cut to `part` (which lies inside it) into `out`, which keeps its background.
void cut_picture(const Surface& picture, const PictureRect& part, Surface& out);

}  // namespace tolvi
