// Puts finished frames of a surface on an X window that another client owns,
// one whole frame at a time, through Xlib alone.
//
// Supports:
//  - the surface's own pixels in memory shared with the X server (storage()),
//    put with no copy on our side, when the server offers that and the window's
//    visual stores pixels as the surface does; else a copy in a shared image of
//    our own, or a plain image (converted for any other true-colour visual)
//    sent through the socket;
//  - the area around the frame in the background colour, filled again when
//    the frame moves, the window is resized or exposed;
//  - pacing at 60 frames a second (FrameSchedule): present waits, running the
//    main loop, until the next frame is due, and may be entered again by a
//    handler meanwhile.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "backends/glib/frame_schedule.h"
#include "backends/glib/main_loop_yield.h"
#include "backends/x11/shm_image.h"
#include "platform/surface.h"

namespace tolvi::x11 {

class XWindowPresenter {
 public:
  // With `yield`, the yield of the loop the window's events come from, the wait
  // for a frame's time sleeps without a pass of the loop where nothing comes
  // meanwhile (MainLoopYield::wait_until), which marks the yield where it runs it.
  XWindowPresenter(::Display* display, Window window, Visual* visual, int depth, int width,
                   int height, glib::MainLoopYield* yield = nullptr);
  ~XWindowPresenter();
  XWindowPresenter(const XWindowPresenter&) = delete;
  XWindowPresenter& operator=(const XWindowPresenter&) = delete;

  void set_background(Pixel colour);
  // Where the next presented frame goes in the window (may reach past its edges).
  void place(int left, int top);
  // The window's new size.
  void resize(int width, int height);
  // The window lost its contents (an expose): background and the last frame again.
  void repaint();
  // Where the presented surface should keep its pixels.
  PixelStorage& storage() { return storage_; }
  // Puts `frame` on the window and waits until the next frame is due. Its
  // pixels must stay as they are until the next present; when it returns the
  // server has read them.
  void present(const Surface& frame) { present(frame, 0, frame.height()); }
  // As present, where only rows [top, bottom) differ from the frame presented
  // last: when that one was put from the same shared pixels at the same place,
  // only those rows are put.
  void present(const Surface& frame, int top, int bottom);

 private:
  struct Placement {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Placement&) const = default;
  };

  void upload(const Surface& frame);
  // The image over the frame's own shared pixels, or null when they are not shared.
  ShmImage* image_over(const Surface& frame);
  // Rows [top, bottom) of the front frame (all of them by default).
  void put_front(int top = 0, int bottom = INT_MAX);
  void fill_around_front();
  // Runs the loop until the time of the next frame, which was ready at `ready_us`.
  void wait_for_next_frame(int64_t ready_us);

  ::Display* display_;
  Window window_;
  glib::MainLoopYield* yield_;  // or null
  Visual* visual_;
  int depth_;
  int width_;
  int height_;
  GC gc_;
  unsigned long background_ = 0;
  int next_left_ = 0;
  int next_top_ = 0;
  Placement front_;
  bool background_painted_ = false;
  ShmPixelStorage storage_;
  std::unique_ptr<ShmImage> over_frame_;  // over the last frame's own pixels
  ShmImage* front_image_ = nullptr;       // the image the last frame is put from
  bool front_whole_ = false;          // the window shows the front frame whole, from over_frame_
  bool image_made_ = false;           // over_frame_ was made afresh by this present
  std::unique_ptr<ShmImage> shared_;  // a copy of the last frame otherwise
  bool shared_unavailable_ = false;
  XImage* plain_ = nullptr;  // the last frame when the server shares no memory
  glib::FrameSchedule schedule_;
};

}  // namespace tolvi::x11
