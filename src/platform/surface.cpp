/*
 * Stores an image as one run of rows, width_ pixels apart, and copies, scales, fills and edges
 * rectangles of it. The members keep the pixel count at width_ x height_ and mark the image
 * written when they change it, so that stamp draws a new value. block_copy clips first and then
 * hands copy_rect bare row pointers, while stretch_copy tests single rows and columns; draw_edge
 * builds its rings out of fill_rect.
 */
#include "platform/surface.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/pixel_copy.h"

namespace tolvi {

Surface::Surface(int width, int height, Pixel background) : background_(background) {
  resize(width, height);
}

Surface::Surface(int width, int height, PixelVector pixels, Pixel background)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      background_(background),
      pixels_(std::move(pixels)) {
  pixels_.resize(static_cast<std::size_t>(width_) * height_, background_);
}

Surface::Surface(Surface&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      background_(other.background_),
      pixels_(std::move(other.pixels_)),
      stamp_(other.stamp_),
      written_(other.written_) {
  // The sizes go to 0 together with the pixels, since row computes addresses from them, and the
  // touch keeps the emptied surface from sharing a stamp with the image that left it.
  other.width_ = 0;
  other.height_ = 0;
  other.pixels_.clear();
  other.touch();
}

Surface& Surface::operator=(Surface&& other) noexcept {
  if (this == &other) return *this;
  width_ = other.width_;
  height_ = other.height_;
  background_ = other.background_;
  // The storage does not travel with the assignment: between equal storages the buffer changes
  // hands, otherwise the pixels are moved into memory from this surface's own storage.
  pixels_ = std::move(other.pixels_);
  stamp_ = other.stamp_;
  written_ = other.written_;
  other.width_ = 0;
  other.height_ = 0;
  other.pixels_.clear();
  other.touch();
  return *this;
}

void Surface::set_background(Pixel color) {
  touch();
  background_ = color;
  std::fill(pixels_.begin(), pixels_.end(), color);
}

void Surface::resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Returns before touch, so a resize to the same size leaves the stamp, and caches built on it,
  // valid.
  if (width == width_ && height == height_) return;
  touch();
  // Made with this surface's allocator because the swap below requires equal ones: PixelAllocator
  // does not propagate on swap.
  PixelVector resized(static_cast<std::size_t>(width) * height, background_,
                      pixels_.get_allocator());
  const int keep_w = std::min(width, width_);
  const int keep_h = keep_w > 0 ? std::min(height, height_) : 0;  // no copy from or to nothing
  for (int y = 0; y < keep_h; ++y) {
    std::memcpy(resized.data() + static_cast<std::size_t>(y) * width, row(y),
                static_cast<std::size_t>(keep_w) * sizeof(Pixel));
  }
  pixels_.swap(resized);
  // Changed only after the copy, as row(y) above still steps by the old width.
  width_ = width;
  height_ = height;
}

void Surface::set_storage(PixelStorage& storage) {
  if (&this->storage() == &storage) return;
  // Copied before the old vector is destroyed, so a failed allocation leaves the surface intact.
  // The image stays the same, hence no touch.
  PixelVector moved(pixels_.begin(), pixels_.end(), PixelAllocator<Pixel>(storage));
  // A vector keeps its allocator through assignment: make it anew around the moved pixels.
  std::destroy_at(&pixels_);
  std::construct_at(&pixels_, std::move(moved));
}

void clip_span(int& d, int& s, int& len, int d_limit, int s_limit) {
  // One shift moves both starts, so pixels keep their partners. With d = -3, s = 2, len = 10 and
  // limits 5 and 20, the shift is 3, giving d = 0, s = 5 and len = min(7, 5, 15) = 5.
  const int shift = std::max({0, -d, -s});
  d += shift;
  s += shift;
  len -= shift;
  len = std::min({len, d_limit - d, s_limit - s});
}

void copy_rect(Pixel* to, std::ptrdiff_t to_stride, const Pixel* from, std::ptrdiff_t from_stride,
               int w, int h) {
  if (w == 2) {
    // The two-pixel columns of the vertical bands: one 8-byte move per row.
    for (int y = 0; y < h; ++y, to += to_stride, from += from_stride) {
      uint64_t pair;
      std::memcpy(&pair, from, sizeof pair);
      std::memcpy(to, &pair, sizeof pair);
    }
    return;
  }
  const auto n = static_cast<std::size_t>(w);
  for (int y = 0; y < h; ++y, to += to_stride, from += from_stride) copy_pixels(to, from, n);
}

void block_copy(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy) {
  clip_span(dx, sx, w, dst.width(), src.width());
  clip_span(dy, sy, h, dst.height(), src.height());
  // Clipping can leave a negative size, which copy_rect would turn into a huge unsigned count.
  if (w <= 0 || h <= 0) return;
  copy_rect(dst.row(dy) + dx, dst.width(), src.row(sy) + sx, src.width(), w, h);
}

namespace {

// Source offset for destination offset `i` of a `dst_len` span scaled from `src_len`.
int source_index(int i, int dst_len, int src_len) {
  // Samples at the middle of each destination pixel: 4 pixels shrunk to 2 take offsets 1 and 3,
  // and 2 stretched to 4 take 0, 0, 1, 1. The 64-bit product keeps large sizes from overflowing.
  return static_cast<int>((2LL * i + 1) * src_len / (2LL * dst_len));
}

}  // namespace

void stretch_copy(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy,
                  int sw, int sh) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  // Destination offsets whose pixel and source pixel both lie inside their surfaces.
  std::vector<int> columns;
  std::vector<int> offsets;
  for (int x = std::max(0, -dx); x < std::min(dw, dst.width() - dx); ++x) {
    const int source_x = sx + source_index(x, dw, sw);
    if (source_x < 0 || source_x >= src.width()) continue;
    // The column mapping is the same for every row, so it is worked out once and the row loop only
    // looks it up.
    offsets.push_back(x);
    columns.push_back(source_x);
  }
  if (offsets.empty()) return;
  const std::size_t n = offsets.size();
  for (int y = std::max(0, -dy); y < std::min(dh, dst.height() - dy); ++y) {
    const int source_y = sy + source_index(y, dh, sh);
    if (source_y < 0 || source_y >= src.height()) continue;
    const Pixel* from = src.row(source_y);
    Pixel* to = dst.row(dy + y) + dx;
    for (std::size_t i = 0; i < n; ++i) to[offsets[i]] = from[columns[i]];
  }
}

void fill_rect(Surface& dst, int left, int top, int right, int bottom, Pixel color) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, dst.width());
  bottom = std::min(bottom, dst.height());
  for (int y = top; y < bottom; ++y) std::fill(dst.row(y) + left, dst.row(y) + right, color);
}

namespace {

// One ring of an edge: top and left lines in `top_left`, bottom and right in `bottom_right`.
void draw_ring(Surface& dst, int left, int top, int right, int bottom, Pixel top_left,
               Pixel bottom_right) {
  if (right - left <= 0 || bottom - top <= 0) return;
  // The top and left lines stop one pixel short, so the top right and bottom left corners belong
  // to the bottom and right lines.
  fill_rect(dst, left, top, right - 1, top + 1, top_left);
  fill_rect(dst, left, top, left + 1, bottom - 1, top_left);
  fill_rect(dst, left, bottom - 1, right, bottom, bottom_right);
  fill_rect(dst, right - 1, top, right, bottom, bottom_right);
}

}  // namespace

void draw_edge(Surface& dst, int left, int top, int right, int bottom, int edge_type) {
  if (edge_type & kBdrRaisedOuter) {
    draw_ring(dst, left, top, right, bottom, kColor3dLight, kColor3dDarkShadow);
  } else if (edge_type & kBdrSunkenOuter) {
    draw_ring(dst, left, top, right, bottom, kColor3dShadow, kColor3dHighlight);
  }
  if (edge_type & (kBdrRaisedOuter | kBdrSunkenOuter)) {
    // Steps inside only when an outer ring was asked for; an inner ring alone lies on the
    // rectangle's border. For type 5 on [0, 10) the inner ring covers [1, 9).
    ++left, ++top, --right, --bottom;
  }
  if (edge_type & kBdrRaisedInner) {
    draw_ring(dst, left, top, right, bottom, kColor3dHighlight, kColor3dShadow);
  } else if (edge_type & kBdrSunkenInner) {
    draw_ring(dst, left, top, right, bottom, kColor3dDarkShadow, kColor3dLight);
  }
}

}  // namespace tolvi
