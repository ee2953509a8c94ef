// The interval bar HS: a horizontal scroll bar drawn on the dialog's canvas,
// with an arrow at each end (small step), a track (large step) and a thumb
// that can be dragged. This is its geometry and behaviour, free of drawing.
#pragma once

#include "settings_dialog/form_layout.h"

namespace tolvi::gtk {

class ScrollBarModel {
 public:
  enum class Part { kNone, kLeftArrow, kRightArrow, kTrackLeft, kTrackRight, kThumb };

  ScrollBarModel(int width, int height, int minimum, int maximum, int small_step, int large_step);

  int value() const { return value_; }
  // Clamps to the range; true when the value changed.
  bool set_value(int value);

  // Places in the bar's own pixels (0, 0 at its top-left corner).
  int arrow_width() const { return arrow_; }
  Rect thumb() const;
  Part part_at(int x) const;

  // A press of the left button at x: steps, pages or takes the thumb. True when the value changed.
  bool press(int x);
  // The pointer moved to x while the button is held. True when the value changed.
  bool drag(int x);
  // One repeat of the held arrow or track while the button stays down.
  bool repeat();
  void release();
  bool held() const { return held_ != Part::kNone; }
  Part held_part() const { return held_; }

  // Keys: -1 or +1 small steps, -1 or +1 large steps.
  bool step(int direction) { return set_value(value_ + direction * small_); }
  bool page(int direction) { return set_value(value_ + direction * large_); }

 private:
  int track_left() const { return arrow_; }
  int track_length() const { return width_ - 2 * arrow_; }
  int travel() const { return track_length() - thumb_width_; }
  bool act(Part part);

  int width_, height_;
  int minimum_, maximum_, small_, large_;
  int arrow_, thumb_width_;
  int value_;
  Part held_ = Part::kNone;
  int held_x_ = 0;
  int grab_offset_ = 0;  // pointer minus thumb left at the press
};

}  // namespace tolvi::gtk
