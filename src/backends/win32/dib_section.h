// A top-down 32-bit DIB section selected into a memory device context: GDI
// draws into it and its pixels have a surface's layout.
#pragma once

#include <windows.h>

#include "platform/surface.h"

namespace tolvi::win32 {

// The header of a top-down 32-bit DIB of this size: a surface's pixel layout.
BITMAPINFO top_down_info(int width, int height);

// Puts `surface` on `dc` with its top-left corner at (x, y): one SetDIBitsToDevice
// straight from the surface's pixels, whose layout is a top-down 32-bit DIB's.
void draw_surface(HDC dc, int x, int y, const Surface& surface);
// Only rows [top, bottom) of it (clipped to the surface), each at its place.
void draw_surface_rows(HDC dc, int x, int y, const Surface& surface, int top, int bottom);

class DibSection {
 public:
  DibSection(int width, int height);
  ~DibSection();
  DibSection(const DibSection&) = delete;
  DibSection& operator=(const DibSection&) = delete;

  bool valid() const { return bits_ != nullptr; }
  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  Pixel* bits() const { return bits_; }
  // Fills every pixel with `color`.
  void fill(Pixel color);
  // Replaces `out` with the image (the unused top byte cleared).
  void copy_to(Surface& out) const;

 private:
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  Pixel* bits_ = nullptr;
};

}  // namespace tolvi::win32
