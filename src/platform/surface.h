// A portable pixel image and the copies the windows make between images.
//
// Pixels are 32 bits, 0x00RRGGBB, in memory order B, G, R, X: the layout of
// cairo's RGB24 and of a 32-bit Windows DIB, so a back end shows a surface
// without converting it. Settings colours are 0x00BBGGRR (red in the low byte)
// and are converted with pixel_from_colorref where they enter a surface.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/pixel_storage.h"

namespace tolvi {

using Pixel = uint32_t;

constexpr Pixel rgb(int r, int g, int b) {
  return (static_cast<Pixel>(r & 0xFF) << 16) | (static_cast<Pixel>(g & 0xFF) << 8) |
         static_cast<Pixel>(b & 0xFF);
}

// The one conversion between settings colours (0x00BBGGRR) and pixels
// (0x00RRGGBB): red and blue change places, either way.
constexpr Pixel pixel_from_colorref(int32_t colorref) {
  const auto c = static_cast<uint32_t>(colorref);
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

constexpr int32_t colorref_from_pixel(Pixel pixel) {
  return static_cast<int32_t>(pixel_from_colorref(static_cast<int32_t>(pixel)));
}

// A settings colour from its components.
constexpr int32_t colorref(int r, int g, int b) {
  return colorref_from_pixel(rgb(r, g, b));
}

// A new value at every call, for Surface::stamp.
inline uint64_t next_surface_stamp() {
  static std::atomic<uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Pixels in a PixelStorage.
using PixelVector = std::vector<Pixel, PixelAllocator<Pixel>>;

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height, Pixel background = 0);
  // Takes `pixels`, row after row, as its image (cut or filled with the background to
  // width x height pixels).
  Surface(int width, int height, PixelVector pixels, Pixel background);
  Surface(const Surface&) = default;
  Surface& operator=(const Surface&) = default;
  // The surface moved from is left empty (0 x 0).
  Surface(Surface&& other) noexcept;
  Surface& operator=(Surface&& other) noexcept;

  int width() const { return width_; }
  int height() const { return height_; }
  Pixel background() const { return background_; }

  // Sets the background colour and clears the whole image to it.
  void set_background(Pixel color);
  // Sets the background colour only: the image stays as it is.
  void keep_pixels_with_background(Pixel color) { background_ = color; }
  // Keeps the overlapping pixels; new area takes the background colour.
  // Negative sizes count as 0.
  void resize(int width, int height);

  // Where the pixels are kept (see pixel_storage.h). Setting it moves the image
  // there; the surface keeps it through resizes and assignments, while a copy of
  // the surface takes the default storage.
  PixelStorage& storage() const { return pixels_.get_allocator().storage(); }
  void set_storage(PixelStorage& storage);

  Pixel* row(int y) {
    touch();
    return pixels_.data() + static_cast<std::size_t>(y) * width_;
  }
  const Pixel* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  Pixel at(int x, int y) const { return row(y)[x]; }
  void set(int x, int y, Pixel p) { row(y)[x] = p; }

  std::span<Pixel> pixels() {
    touch();
    return pixels_;
  }
  std::span<const Pixel> pixels() const { return pixels_; }

  // Changes whenever the image may have changed (any access that can write it); a
  // copy carries the stamp of its original. For caches of what a surface holds.
  uint64_t stamp() const {
    if (written_) {
      stamp_ = next_surface_stamp();
      written_ = false;
    }
    return stamp_;
  }

 private:
  // Only marks the image: a fresh stamp is drawn when one is asked for.
  void touch() { written_ = true; }

  int width_ = 0;
  int height_ = 0;
  Pixel background_ = 0;
  PixelVector pixels_;
  mutable uint64_t stamp_ = 0;
  mutable bool written_ = true;
};

// Narrows a copy of length `len` from `s` to `d` so that both ranges lie in
// [0, d_limit) and [0, s_limit); `len` may come out 0 or negative.
void clip_span(int& d, int& s, int& len, int d_limit, int s_limit);

// Copies w x h pixels from (sx, sy) of `src` to (dx, dy) of `dst`. A pixel is
// written only where its source and its destination both lie inside their
// surfaces. `dst` and `src` must be different surfaces.
void block_copy(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy);

// Copies w x h pixels between two pixel arrays with these row strides (in pixels),
// unclipped: block_copy once the rectangle lies inside both surfaces.
void copy_rect(Pixel* to, std::ptrdiff_t to_stride, const Pixel* from, std::ptrdiff_t from_stride,
               int w, int h);

// Scales the source rectangle into the destination rectangle by dropping or
// repeating whole rows and columns, never blending. Clipped as block_copy.
void stretch_copy(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy,
                  int sw, int sh);

// Fills the rectangle [left, right) x [top, bottom), clipped to the surface.
void fill_rect(Surface& dst, int left, int top, int right, int bottom, Pixel color);

// Edge bits of a 3-D edge.
constexpr int kBdrRaisedOuter = 1;
constexpr int kBdrSunkenOuter = 2;
constexpr int kBdrRaisedInner = 4;
constexpr int kBdrSunkenInner = 8;
constexpr int kEdgeRaised = kBdrRaisedOuter | kBdrRaisedInner;  // 5
constexpr int kEdgeSunken = kBdrSunkenOuter | kBdrSunkenInner;  // 10

// The classic 3-D colours the edges are drawn in.
constexpr Pixel kColor3dHighlight = rgb(255, 255, 255);
constexpr Pixel kColor3dLight = rgb(192, 192, 192);
constexpr Pixel kColor3dShadow = rgb(128, 128, 128);
constexpr Pixel kColor3dDarkShadow = rgb(0, 0, 0);

// Draws a 3-D edge of `edge_type` on all four sides of [left, right) x [top, bottom).
void draw_edge(Surface& dst, int left, int top, int right, int bottom, int edge_type);

}  // namespace tolvi
