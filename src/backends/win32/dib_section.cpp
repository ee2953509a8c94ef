/*
 * Moves 32-bit pixels between surfaces and GDI, either straight to a device context or through a
 * bitmap that both GDI and the program can write. The drawing functions and DibSection share one
 * top-down header, so row 0 is the top row in each and pixels can be copied without flipping.
 * DibSection owns its bitmap and its device context and releases them together.
 */
#include "backends/win32/dib_section.h"

#include <algorithm>

namespace tolvi::win32 {

namespace {

constexpr Pixel kColourBits = 0x00FFFFFF;

}  // namespace

BITMAPINFO top_down_info(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top, as a surface keeps them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

void draw_surface(HDC dc, int x, int y, const Surface& surface) {
  draw_surface_rows(dc, x, y, surface, 0, surface.height());
}

void draw_surface_rows(HDC dc, int x, int y, const Surface& surface, int top, int bottom) {
  // The band is cut to the surface: rows -5 to 10 become 0 to 10, and an empty band draws nothing.
  top = std::max(top, 0);
  bottom = std::min(bottom, surface.height());
  if (surface.width() <= 0 || top >= bottom) return;
  // The band as a DIB of its own, starting at its first row: no scan-line
  // numbering of a top-down DIB to get wrong.
  const int rows = bottom - top;
  const BITMAPINFO info = top_down_info(surface.width(), rows);
  const Pixel* first = surface.pixels().data() + static_cast<std::size_t>(top) * surface.width();
  // y is where the surface's row 0 lies, so the band lands top rows below it.
  SetDIBitsToDevice(dc, x, y + top, static_cast<DWORD>(surface.width()), static_cast<DWORD>(rows),
                    0, 0, 0, static_cast<UINT>(rows), first, &info, DIB_RGB_COLORS);
}

DibSection::DibSection(int width, int height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) return;
  const BITMAPINFO info = top_down_info(width, height);
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  dc_ = CreateCompatibleDC(nullptr);
  // bits_ is set only after both handles exist; the destructor releases whichever one was made.
  if (bitmap_ == nullptr || dc_ == nullptr || bits == nullptr) return;
  previous_ = SelectObject(dc_, bitmap_);
  bits_ = static_cast<Pixel*>(bits);
}

DibSection::~DibSection() {
  // GDI does not delete a bitmap while it is selected, so the former one goes back first.
  if (dc_ != nullptr && previous_ != nullptr) SelectObject(dc_, previous_);
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  if (dc_ != nullptr) DeleteDC(dc_);
}

void DibSection::fill(Pixel color) {
  if (!valid()) return;
  std::fill_n(bits_, static_cast<std::size_t>(width_) * height_, color);
}

void DibSection::copy_to(Surface& out) const {
  if (!valid()) return;
  Surface image(width_, height_);
  Pixel* to = image.pixels().data();
  const std::size_t count = static_cast<std::size_t>(width_) * height_;
  // The top byte means nothing to GDI in this format, so it is cleared rather than passed on as
  // opacity.
  for (std::size_t i = 0; i < count; ++i) to[i] = bits_[i] & kColourBits;
  // out is replaced whole, taking this section's size; without a bitmap it keeps its old content.
  out = std::move(image);
}

}  // namespace tolvi::win32
