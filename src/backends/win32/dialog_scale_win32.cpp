/*
 * Works out the whole factor for a monitor's dpi and enlarges the form's pixels by it.
 */
#include "backends/win32/dialog_scale_win32.h"

#include <algorithm>

namespace tolvi::win32 {

namespace {

constexpr unsigned kDesignDpi = 96;

}  // namespace

int whole_scale(unsigned dpi) {
  // Half a step is added before the division, so ties go up: 120 dpi gives 1, 144 gives 2. The
  // lower bound catches 0, which would break the divisions by the scale.
  return std::max(1, static_cast<int>((dpi + kDesignDpi / 2) / kDesignDpi));
}

unsigned window_dpi(HWND window) {
  // Windows 10 and later; looked up so that older systems still start.
  using DpiForWindow = UINT(WINAPI*)(HWND);
  static const auto dpi_for_window = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (dpi_for_window != nullptr && window != nullptr) {
    if (const UINT dpi = dpi_for_window(window); dpi != 0) return dpi;
  }
  // Fallback to the system-wide value, and to 96 if even that cannot be read.
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : kDesignDpi;
}

void scale_up(const Surface& from, int scale, Pixel* to) {
  const int width = from.width();
  const std::size_t row_out = static_cast<std::size_t>(width) * scale;
  for (int y = 0; y < from.height(); ++y) {
    const Pixel* in = from.row(y);
    // Each source row is widened once into its first output row, then copied below scale - 1
    // times. The target holds width * scale by height * scale pixels without padding.
    Pixel* first = to + static_cast<std::size_t>(y) * scale * row_out;
    for (int x = 0; x < width; ++x)
      std::fill_n(first + static_cast<std::size_t>(x) * scale, scale, in[x]);
    for (int copy = 1; copy < scale; ++copy) std::copy_n(first, row_out, first + copy * row_out);
  }
}

}  // namespace tolvi::win32
