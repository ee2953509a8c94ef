#include "backends/wayland/frame_history.h"

#include <algorithm>

namespace tolvi::wayland {

namespace {

PixelRect join(PixelRect a, PixelRect b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

void fill_rows(Pixel* pixels, int stride, int left, int right, int top, int bottom, Pixel color) {
  if (left >= right) return;
  for (int y = top; y < bottom; ++y)
    std::fill(pixels + static_cast<std::ptrdiff_t>(y) * stride + left,
              pixels + static_cast<std::ptrdiff_t>(y) * stride + right, color);
}

}  // namespace

void FrameHistory::resize(int width, int height) {
  width_ = width;
  height_ = height;
  resized_ = true;
}

PixelRect FrameHistory::frame_rect() const {
  const PixelRect rect{std::max(0, place_.left), std::max(0, place_.top),
                       std::min(width_, place_.left + place_.width),
                       std::min(height_, place_.top + place_.height)};
  return rect.empty() ? PixelRect{} : rect;
}

void FrameHistory::add(const FramePlace& place, int first_row, int last_row) {
  Change change;
  change.whole = resized_ || newest_ == 0 || !(place == place_);
  place_ = place;
  resized_ = false;
  if (!change.whole) {
    PixelRect rect = frame_rect();
    rect.top = std::max(rect.top, place.top + first_row);
    rect.bottom = std::min(rect.bottom, place.top + last_row);
    if (!rect.empty()) change.rect = rect;
  }
  ++newest_;
  changes_[newest_ % kKept] = change;
}

StalePart FrameHistory::since(uint64_t serial) const {
  if (serial == 0 || serial > newest_ || newest_ - serial > kKept) return {true, {}};
  StalePart stale;
  for (uint64_t s = serial + 1; s <= newest_; ++s) {
    const Change& change = changes_[s % kKept];
    if (change.whole) return {true, {}};
    stale.rect = join(stale.rect, change.rect);
  }
  return stale;
}

void FrameHistory::fill(Pixel* pixels, uint64_t& held, const Surface& frame) const {
  const StalePart stale = since(held);
  held = newest_;
  if (stale.empty()) return;
  const PixelRect inside = frame_rect();
  if (stale.whole) fill_around(pixels, inside);
  const PixelRect rect = stale.whole ? inside : stale.rect;
  if (rect.empty()) return;
  copy_rect(pixels + static_cast<std::ptrdiff_t>(rect.top) * width_ + rect.left, width_,
            frame.pixels().data() +
                static_cast<std::ptrdiff_t>(rect.top - place_.top) * frame.width() +
                (rect.left - place_.left),
            frame.width(), rect.width(), rect.height());
}

// The background everywhere but `inside`, each pixel written once.
void FrameHistory::fill_around(Pixel* pixels, PixelRect inside) const {
  const Pixel color = place_.background;
  if (inside.empty()) return fill_rows(pixels, width_, 0, width_, 0, height_, color);
  fill_rows(pixels, width_, 0, width_, 0, inside.top, color);
  fill_rows(pixels, width_, 0, inside.left, inside.top, inside.bottom, color);
  fill_rows(pixels, width_, inside.right, width_, inside.top, inside.bottom, color);
  fill_rows(pixels, width_, 0, width_, inside.bottom, height_, color);
}

}  // namespace tolvi::wayland
