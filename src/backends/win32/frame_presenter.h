// Puts finished frames of a surface on a Win32 window, one whole frame at a
// time, paced to the display.
//
// Supports:
//  - one GDI call per frame: SetDIBitsToDevice straight from the surface's
//    pixels, whose layout is a top-down 32-bit DIB's, so nothing is copied first;
//  - only the rows that changed, when the window shows the frame before whole
//    from the same surface at the same place;
//  - the area around the picture in the background colour, painted when the
//    placement changes and on WM_PAINT; a WM_PAINT repaints the last frame only
//    while the surface still holds it whole (its stamp is unchanged), so no
//    half-drawn frame is ever shown;
//  - pacing: DwmFlush where desktop composition runs, else a sleep until the
//    monitor's next refresh period; never faster than kMaxFramesPerSecond and
//    never spinning. Pending messages run while it waits (timer ticks, input,
//    paints), and their handlers may present again.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/surface.h"

namespace tolvi::win32 {

class FramePresenter {
 public:
  static constexpr double kMaxFramesPerSecond = 60.0;

  explicit FramePresenter(HWND window);
  ~FramePresenter();
  FramePresenter(const FramePresenter&) = delete;
  FramePresenter& operator=(const FramePresenter&) = delete;

  void set_background(Pixel color);
  // Where the next presented frame goes in the window (may reach past its edges).
  void place(int left, int top, int width, int height);
  // Draws `frame` on the window and waits for the display's next frame.
  void present(const Surface& frame) { present(frame, 0, frame.height()); }
  // As present, where only rows [top, bottom) differ from the frame presented
  // last: when that frame is on the window whole, only those rows are drawn.
  void present(const Surface& frame, int top, int bottom);
  // WM_PAINT: the background and the last presented frame.
  void paint(HDC dc);

  uint64_t presents() const { return presents_; }
  // Seconds spent putting frames on the window, and waiting for the display.
  double drawing_seconds() const { return drawing_seconds_; }
  double waiting_seconds() const { return waiting_seconds_; }

 private:
  void draw_frame(HDC dc, const Surface& frame);
  void fill_around(HDC dc);
  void wait_for_display();
  void wait_until(double due);
  double now_seconds() const;

  HWND window_;
  HBRUSH background_ = nullptr;
  RECT placed_{};
  bool placement_changed_ = true;
  const Surface* last_ = nullptr;
  uint64_t last_stamp_ = 0;
  int last_width_ = 0, last_height_ = 0;
  bool shows_last_ = false;  // the window shows the last frame whole
  double period_ = 1.0 / kMaxFramesPerSecond;
  double last_present_ = 0;
  int64_t ticks_per_second_ = 1;
  uint64_t presents_ = 0;
  double drawing_seconds_ = 0;
  double waiting_seconds_ = 0;
};

}  // namespace tolvi::win32
