#include "backends/wayland/show_presenter.h"

#include <algorithm>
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
  // The newest frame stays until the saver has its pixels or a newer one is made.
  for (auto& buffer : buffers_)
    if (buffer.get() == newest_) retired_ = std::move(buffer);
  buffers_.clear();
  lent_ = nullptr;
  on_surface_ = nullptr;
  history_.resize(width_, height_);
  committed_ = 0;
}

ShmBuffer* ShowPresenter::free_buffer() {
  // The one with the newest frame, which lacks the least: the newest itself
  // wherever the compositor has given it back (one that copies the pixels
  // out at the commit), so that a frame is made over the one before it.
  ShmBuffer* newest_free = nullptr;
  for (const auto& buffer : buffers_)
    if (!buffer->held() &&
        (newest_free == nullptr || buffer->frame_serial > newest_free->frame_serial))
      newest_free = buffer.get();
  if (newest_free != nullptr) return newest_free;
  if (buffers_.size() >= kMostBuffers) {
    // The compositor holds them all: the one with the oldest frame goes, a new
    // one takes its place.
    auto oldest = buffers_.end();
    for (auto it = buffers_.begin(); it != buffers_.end(); ++it)
      if (it->get() != newest_ &&
          (oldest == buffers_.end() || (*it)->frame_serial < (*oldest)->frame_serial))
        oldest = it;
    if (oldest->get() == on_surface_) on_surface_ = nullptr;
    buffers_.erase(oldest);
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
  made_newest(*buffer);
  commit(*buffer, damage);
  committed_ = history_.newest();
  wait_for_frame();
}

void ShowPresenter::made_newest(ShmBuffer& buffer) {
  buffer.frame_left = next_left_;
  buffer.frame_top = next_top_;
  newest_ = &buffer;
  retired_.reset();
}

bool ShowPresenter::lend(const Surface& frame, LentFrame& lent) {
  lent_ = nullptr;
  if (width_ <= 0 || height_ <= 0 || newest_ == nullptr || retired_ != nullptr) return false;
  if (!history_.continues(place_of(frame)) || !history_.since(newest_->frame_serial).empty())
    return false;
#ifdef TOLVI_FRAME_STATS
  trace_.lending(!newest_->held());
#endif
  ShmBuffer* buffer = free_buffer();
  if (buffer == nullptr) return false;
  const StalePart stale = history_.since(buffer->frame_serial);
  lent_stale_ = stale.whole;
  lent.to = lent_origin(buffer->pixels(), width_, next_left_, next_top_);
  lent.to_stride = width_;
  lent.last = lent_origin(newest_->pixels(), width_, next_left_, next_top_);
  lent.last_stride = width_;
  lent.area = {std::max(0, -next_left_), std::max(0, -next_top_),
               std::min(frame.width(), width_ - next_left_),
               std::min(frame.height(), height_ - next_top_)};
  lent.stale_top = stale.whole ? lent.area.top : stale.rect.top - next_top_;
  lent.stale_bottom = stale.whole ? lent.area.bottom : stale.rect.bottom - next_top_;
  if (stale.empty()) lent.stale_top = lent.stale_bottom = 0;
  lent_ = buffer;
  return true;
}

void ShowPresenter::present_lent(const Surface& frame, int first_row, int last_row) {
  ShmBuffer* const buffer = lent_;
  lent_ = nullptr;
  if (buffer == nullptr) return present(frame, first_row, last_row);
  history_.add(place_of(frame), first_row, last_row);
  if (lent_stale_) history_.fill_around(buffer->pixels());
  buffer->frame_serial = history_.newest();
  made_newest(*buffer);
  const StalePart damage = history_.since(committed_);
  if (damage.empty() && scale_sent_) {
    commit_unchanged();  // the surface shows this frame already
  } else {
    commit(*buffer, damage);
  }
  committed_ = history_.newest();
  wait_for_frame();
}

void ShowPresenter::catch_up(Surface& frame) const {
  const ShmBuffer* from = retired_ != nullptr ? retired_.get() : newest_;
  if (from == nullptr) return;
  const int left = from->frame_left, top = from->frame_top;
  const PixelRect rect{std::max(0, -left), std::max(0, -top),
                       std::min(frame.width(), from->width() - left),
                       std::min(frame.height(), from->height() - top)};
  if (rect.empty()) return;
  copy_rect(frame.row(rect.top) + rect.left, frame.width(),
            from->pixels() + static_cast<std::ptrdiff_t>(rect.top + top) * from->width() +
                rect.left + left,
            from->width(), rect.width(), rect.height());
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
#ifdef TOLVI_FRAME_STATS
  trace_.committing(buffer, on_surface_);
#endif
  on_surface_ = &buffer;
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
