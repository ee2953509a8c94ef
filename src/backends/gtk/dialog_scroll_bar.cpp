/*
 * Turns pointer places into a clamped value and the value back into a thumb place. press() records
 * the part under the pointer, its place and the grab offset; drag() and repeat() work from that
 * state until release() clears the part. Later changes all go through set_value(), so a true
 * result means the value moved.
 */
#include "backends/gtk/dialog_scroll_bar.h"

#include <algorithm>
#include <cmath>

namespace tolvi::gtk {

// Arrows and thumb are as wide as the bar is high, capped at a third of its width: 30 by 20 gives
// 10 each and no travel.
ScrollBarModel::ScrollBarModel(int width, int height, int minimum, int maximum, int small_step,
                               int large_step)
    : width_(width),
      height_(height),
      minimum_(minimum),
      maximum_(maximum),
      small_(small_step),
      large_(large_step),
      arrow_(std::min(height, width / 3)),
      thumb_width_(std::min(height, width / 3)),
      value_(minimum) {}

bool ScrollBarModel::set_value(int value) {
  value = std::clamp(value, minimum_, maximum_);
  if (value == value_) return false;
  value_ = value;
  return true;
}

Rect ScrollBarModel::thumb() const {
  const int span = std::max(1, maximum_ - minimum_);
  // With width 200, height 20, range 1 to 60 and value 30, travel is 140 and left is 20 + 29 * 140
  // / 59 = 88.
  const int left = track_left() + (value_ - minimum_) * travel() / span;
  return {left, 0, thumb_width_, height_};
}

ScrollBarModel::Part ScrollBarModel::part_at(int x) const {
  if (x < 0 || x >= width_) return Part::kNone;
  if (x < arrow_) return Part::kLeftArrow;
  if (x >= width_ - arrow_) return Part::kRightArrow;
  const Rect t = thumb();
  if (x < t.left) return Part::kTrackLeft;
  if (x >= t.left + t.width) return Part::kTrackRight;
  return Part::kThumb;
}

bool ScrollBarModel::act(Part part) {
  switch (part) {
    case Part::kLeftArrow:
      return step(-1);
    case Part::kRightArrow:
      return step(+1);
    case Part::kTrackLeft:
      return page(-1);
    case Part::kTrackRight:
      return page(+1);
    default:
      return false;
  }
}

bool ScrollBarModel::press(int x) {
  held_ = part_at(x);
  held_x_ = x;
  grab_offset_ = x - thumb().left;
  return act(held_);
}

bool ScrollBarModel::drag(int x) {
  // Recorded for a held track too, since repeat() compares this place with the thumb.
  held_x_ = x;
  if (held_ != Part::kThumb || travel() <= 0) return false;
  const double offset = x - grab_offset_ - track_left();
  const int span = maximum_ - minimum_;
  // In the thumb() example, offset 68 gives 68 * 59 / 140 = 28.66, rounded to 29, so value 30
  // comes back.
  return set_value(minimum_ + static_cast<int>(std::lround(offset * span / travel())));
}

bool ScrollBarModel::repeat() {
  if (held_ == Part::kThumb || held_ == Part::kNone) return false;
  // The track pages only while the thumb has not reached the pointer.
  if ((held_ == Part::kTrackLeft || held_ == Part::kTrackRight) && part_at(held_x_) != held_) {
    return false;
  }
  return act(held_);
}

void ScrollBarModel::release() {
  held_ = Part::kNone;
}

}  // namespace tolvi::gtk
