// Puts finished frames of the show on its output's surface, one whole frame at a
// time, paced by the compositor's frame callbacks.
//
// Supports:
//  - buffers at the output's own pixel size, given the output's scale, so the
//    show is drawn at full resolution on a 2x output;
//  - two wl_shm buffers in turn, a third while the compositor holds both; a
//    frame goes into one the compositor does not hold, so what it shows is
//    always one whole frame;
//  - the saver's frame made straight into the buffer it goes out in (lend),
//    the pixels its copies leave alone carried from the buffer with the frame
//    before, where the one lent is stale (saver/lent_frame.h); the buffer with
//    the newest frame kept through a resize, until the saver has caught up;
//  - of the buffers given back, the one with the newest frame taken first: a
//    compositor that copies the pixels out at the commit (a GL renderer) gives
//    back the one it was given last before the next frame, which is then made
//    over the one before it with nothing carried (the block effects need
//    that); one that reads our pixels as it draws (pixman) holds it until the
//    next commit;
//  - otherwise only what a buffer lacks written into it: the rows that changed
//    since the frame it holds (frame_history.h), the background only when the
//    frame's place, the colour or the buffer changed; only what differs from the
//    frame on the surface damaged, and no new buffer at all for a frame that
//    changed nothing;
//  - waiting, running the GLib loop, for the frame callback, at most 60 frames a
//    second whatever the output's rate (FramePacer), at most kFrameWaitMs when no
//    callback comes (an output turned off); being entered again meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "backends/glib/frame_pacer.h"
#include "backends/wayland/frame_history.h"
#include "backends/wayland/release_trace.h"
#include "backends/wayland/shm_buffer.h"
#include "backends/wayland/wayland_connection.h"
#include "platform/surface.h"
#include "saver/lent_frame.h"

struct wl_callback;
struct wl_surface;

namespace tolvi::wayland {

class ShowPresenter {
 public:
  ShowPresenter(WaylandConnection& connection, wl_surface* surface)
      : connection_(connection), surface_(surface) {}
  ~ShowPresenter();
  ShowPresenter(const ShowPresenter&) = delete;
  ShowPresenter& operator=(const ShowPresenter&) = delete;

  // The surface's size in pixels and the output's scale; buffers of another size go.
  void resize(int pixel_width, int pixel_height, int scale);
  void set_background(Pixel color) { background_ = color; }
  // Where the next presented frame goes (may reach past the edges), in pixels.
  void place(int left, int top) {
    next_left_ = left;
    next_top_ = top;
  }
  // Puts `frame` on the surface and waits for the compositor's next frame.
  void present(const Surface& frame) { present(frame, 0, frame.height()); }
  // As present, where only rows [first_row, last_row) of `frame` may differ from
  // the frame presented last, if that was `frame` at the same place.
  void present(const Surface& frame, int first_row, int last_row);
  // The buffer the next frame of `frame` may be made in, at the place it will
  // go (SaverHost::lend_frame); false when no buffer holds the frame before it
  // whole at that place.
  bool lend(const Surface& frame, LentFrame& lent);
  // As present, for the frame just made in the buffer lend lent.
  void present_lent(const Surface& frame, int first_row, int last_row);
  // The pixels of `frame` the newest frame shows, from the buffer holding it.
  void catch_up(Surface& frame) const;

  // When the compositor gave the buffers back (measurement builds).
  const ReleaseTrace& release_trace() const { return trace_; }

  // Handler of the frame callback (public for the C listener).
  void frame_done(wl_callback* callback, uint32_t time_ms);

 private:
  ShmBuffer* free_buffer();
  FramePlace place_of(const Surface& frame) const {
    return {&frame, next_left_, next_top_, frame.width(), frame.height(), background_};
  }
  // The buffer now holds the newest frame.
  void made_newest(ShmBuffer& buffer);
  void commit(ShmBuffer& buffer, const StalePart& damage);
  void commit_unchanged();
  void request_frame();
  void wait_for_frame();

  WaylandConnection& connection_;
  wl_surface* surface_;
  std::vector<std::unique_ptr<ShmBuffer>> buffers_;
  ShmBuffer* newest_ = nullptr;         // holds the newest frame, whole when since() is empty
  std::unique_ptr<ShmBuffer> retired_;  // newest_, of the size before a resize
  ShmBuffer* lent_ = nullptr;
  bool lent_stale_ = false;  // everywhere, the background too
  int width_ = 0;
  int height_ = 0;
  int scale_ = 1;
  bool scale_sent_ = false;
  Pixel background_ = 0;
  int next_left_ = 0;
  int next_top_ = 0;
  FrameHistory history_;
  uint64_t committed_ = 0;  // the serial of the frame on the surface, 0 for none
  wl_callback* callback_ = nullptr;
  uint64_t frames_done_ = 0;
  int64_t done_time_us_ = 0;
  glib::FramePacer pacer_;
  const ShmBuffer* on_surface_ = nullptr;  // the buffer committed last
  ReleaseTrace trace_;
};

}  // namespace tolvi::wayland
