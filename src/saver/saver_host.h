// What the saver screen needs of the window system (one of the services of
// platform/backend_contract.h). Each back end implements it for the real screen;
// unit tests implement it with a scripted host.
#pragma once

#include <cstdint>

#include "platform/surface.h"
#include "saver/lent_frame.h"

namespace tolvi {

class Tolvi_A;

class SaverHost {
 public:
  virtual ~SaverHost() = default;

  // Screen size in pixels.
  virtual int screen_width() = 0;
  virtual int screen_height() = 0;

  // The screen as it was before the saver window was shown, at screen size.
  // False when no snapshot can be had.
  virtual bool capture_desktop(Surface& out) = 0;

  // Covers the screen with the window in this colour (not shown yet).
  virtual void set_window_background(Pixel color) = 0;
  // Where Display lies in the window (it may reach past the screen's edges).
  virtual void place_display(int left, int top, int width, int height) = 0;
  // Puts Display's image on the screen as one whole frame. Paced at most 60 frames
  // a second (by the display's frame clock where the host follows one): it may
  // block until the next frame is due, running pending events meanwhile (they may
  // present again). Display is written only between presents, all at once, and
  // not again until present has returned, so a host may show it from its own
  // pixels without a copy.
  virtual void present(const Surface& display) = 0;
  // As present, where only rows [top, bottom) of Display (none when top >= bottom)
  // may differ from the frame presented last, if that was this Display at the
  // same place: a host may then send only those rows. The default sends all.
  virtual void present_rows(const Surface& display, int top, int bottom) {
    (void)top;
    (void)bottom;
    present(display);
  }
  // A frame's copies are about to be made into Display, just before it is presented
  // (for hosts that count where a frame's time goes).
  virtual void frame_copies_begin() {}
  // Where Display keeps its pixels, when the host shows them from memory of its
  // own; null for the default storage.
  virtual PixelStorage* display_storage() { return nullptr; }
  // Memory of the host's own that the next frame of `display` may be made in,
  // straight where it is shown from, instead of in Display (see lent_frame.h);
  // false to have it made in Display and presented. What it lends is for that
  // one frame, which present_lent then puts on the screen; a loan the saver
  // does not use (it presents Display instead) is void. The default lends none.
  virtual bool lend_frame(const Surface& display, LentFrame& frame) {
    (void)display;
    (void)frame;
    return false;
  }
  // As present_rows, for the frame just made in the memory lend_frame lent:
  // Display does not hold it.
  virtual void present_lent(const Surface& display, int top, int bottom) {
    (void)display;
    (void)top;
    (void)bottom;
  }
  // Once frames were made in lent memory, brings the pixels of Display the
  // screen shows to the frame presented last, before Display is written or
  // presented again; Display's other pixels keep theirs.
  virtual void catch_up(Surface& display) { (void)display; }

  // True when a key or button press has come that the next yield would hand to
  // the saver. Asked a few times while a large frame is made, so it must be
  // cheap and run no event. The default: never.
  virtual bool input_waiting() { return false; }

  // Processes every pending event and returns; timer ticks and input run nested
  // inside. Called once per band of a frame, so it must be cheap when nothing is pending.
  virtual void yield() = 0;

  // Timer1 (1 ms, one-shot in use) and Timer2 (1000 ms).
  virtual void enable_timers() = 0;
  virtual void disable_timer1() = 0;

  // Normal state, topmost, shown (not modal).
  virtual void show_window() = 0;

  // ShowCursor: returns the new display counter.
  virtual int32_t show_cursor(int32_t show) = 0;

  // Ends the process at once with status 0; no other event runs after it.
  [[noreturn]] virtual void end_process() = 0;
};

// A back end's saver window: the host with the loop its events come from
// (platform/backend_contract.h). The core builds the saver over it and wires it.
class SaverWindow : public SaverHost {
 public:
  // The saver that keys, buttons, closing, timer ticks and resizes go to; set
  // before Load. False when the window cannot be shown after all (the back end
  // said why on standard error): the mode then ends with status 1.
  virtual bool attach(Tolvi_A& saver) = 0;
  // Runs the loop until the process ends; the exit status.
  virtual int run() = 0;
};

}  // namespace tolvi
