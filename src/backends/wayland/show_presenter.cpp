#include "backends/wayland/show_presenter.h"

#include <utility>

#include <wayland-client.h>

#include "backends/glib/main_loop_yield.h"

namespace tolvi::wayland {

namespace {

// Longest wait for a frame callback: a surface the compositor does not show
// gets none, and the caller must go on drawing all the same.
constexpr guint kFrameWaitMs = 50;
// The wait instead of a frame that cannot be shown.
constexpr guint kNoFrameWaitMs = 1000 / glib::FramePacer::kMaxFramesPerSecond;
// Callbacks waited for at most before a frame is shown anyway.
constexpr int kMostTicksSkipped = 8;
// Buffers at most: two in turn, a third while the compositor holds both.
constexpr std::size_t kMostBuffers = 3;

void on_frame_done(void* self, wl_callback* callback, uint32_t time_ms) {
  static_cast<ShowPresenter*>(self)->frame_done(callback, time_ms);
}

const wl_callback_listener kFrameListener = {on_frame_done};

}  // namespace

ShowPresenter::~ShowPresenter() {
  if (callback_ != nullptr) wl_callback_destroy(callback_);
}

void ShowPresenter::resize(int pixel_width, int pixel_height, int scale) {
  if (scale != scale_) scale_sent_ = false;
  scale_ = scale;
  if (pixel_width == width_ && pixel_height == height_) return;
  width_ = pixel_width;
  height_ = pixel_height;
  buffers_.clear();
  history_.resize(width_, height_);
  committed_ = 0;
}

ShmBuffer* ShowPresenter::free_buffer() {
  for (const auto& buffer : buffers_)
    if (!buffer->held()) return buffer.get();
  if (buffers_.size() >= kMostBuffers) {
    // The compositor holds them all: the oldest goes, a new one takes its place.
    buffers_.erase(buffers_.begin());
  }
  std::unique_ptr<ShmBuffer> buffer = ShmBuffer::create(connection_.shm(), width_, height_);
  if (!buffer) return nullptr;
  buffers_.push_back(std::move(buffer));
  return buffers_.back().get();
}

void ShowPresenter::present(const Surface& frame, int first_row, int last_row) {
  history_.add({&frame, next_left_, next_top_, frame.width(), frame.height(), background_},
               first_row, last_row);
  const StalePart damage = history_.since(committed_);
  if (damage.empty() && scale_sent_) {
    // The surface shows this frame already: only the pace is kept.
    commit_unchanged();
    committed_ = history_.newest();
    wait_for_frame();
    return;
  }
  ShmBuffer* buffer = width_ > 0 && height_ > 0 ? free_buffer() : nullptr;
  if (buffer == nullptr) {
    // Nothing to show it in (no size yet, no memory): the frame is dropped, and
    // the caller is still held to the frame rate rather than drawing flat out.
    glib::run_loop_until([] { return false; }, kNoFrameWaitMs);
    return;
  }
  history_.fill(buffer->pixels(), buffer->frame_serial, frame);
  commit(*buffer, damage);
  committed_ = history_.newest();
  wait_for_frame();
}

void ShowPresenter::commit(ShmBuffer& buffer, const StalePart& damage) {
  bool whole = damage.whole;
  if (!scale_sent_) {
    wl_surface_set_buffer_scale(surface_, scale_);
    scale_sent_ = true;
    whole = true;
  }
  wl_surface_attach(surface_, buffer.buffer(), 0, 0);
  if (whole)
    wl_surface_damage_buffer(surface_, 0, 0, width_, height_);
  else if (!damage.rect.empty())
    wl_surface_damage_buffer(surface_, damage.rect.left, damage.rect.top, damage.rect.width(),
                             damage.rect.height());
  request_frame();
  wl_surface_commit(surface_);
  buffer.set_held();
  connection_.flush();
}

void ShowPresenter::commit_unchanged() {
  request_frame();
  wl_surface_commit(surface_);
  connection_.flush();
}

void ShowPresenter::request_frame() {
  if (callback_ != nullptr) wl_callback_destroy(callback_);
  callback_ = wl_surface_frame(surface_);
  wl_callback_add_listener(callback_, &kFrameListener, this);
}

void ShowPresenter::frame_done(wl_callback* callback, uint32_t time_ms) {
  if (callback == callback_) callback_ = nullptr;
  wl_callback_destroy(callback);
  ++frames_done_;
  done_time_us_ = static_cast<int64_t>(time_ms) * 1000;
}

// The first compositor frame at which the next frame of ours is due (see FramePacer).
void ShowPresenter::wait_for_frame() {
  for (int waits = 0; waits < kMostTicksSkipped; ++waits) {
    const uint64_t seen = frames_done_;
    glib::run_loop_until([&] { return frames_done_ > seen; }, kFrameWaitMs);
    if (frames_done_ == seen) return;  // no callback came: go on without one
    if (pacer_.take(done_time_us_)) return;
    // Too soon for a new frame (an output faster than 60 Hz): the next one.
    request_frame();
    wl_surface_commit(surface_);
    connection_.flush();
  }
}

}  // namespace tolvi::wayland
