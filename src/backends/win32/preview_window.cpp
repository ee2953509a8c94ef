// The preview's host on Win32: the picture in the window Tolvi_R, a child of
// the host's preview pane, at its top-left corner and sized to its client area.
//
// - Layout units per pixel come from the screen's real dots per inch.
// - A handle that names no window names no pane.
// - The host ends a preview by destroying its pane, which destroys our child
//   window with it; a check every kHostCheckMs also ends the preview when the
//   host has gone without that (a host that crashed).
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "backends/win32/dib_section.h"
#include "backends/win32/mode_windows.h"
#include "backends/win32/ole_picture_loader.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/window_class.h"
#include "backends/win32/window_handle.h"
#include "preview/preview_geometry.h"
#include "preview/preview_host.h"
#include "preview/preview_picture.h"

namespace tolvi::win32 {

namespace {

constexpr const wchar_t* kWindowClass = L"Tolvi_R";
constexpr UINT_PTR kHostCheckTimer = 1;
constexpr UINT kHostCheckMs = 500;
constexpr double kLayoutUnitsPerInch = 1440.0;
constexpr int kEndStatus = 0;

struct Preview {
  HWND host = nullptr;
  Surface picture;
};
Preview g_preview;

void paint(HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  draw_surface(dc, 0, 0, g_preview.picture);
  EndPaint(window, &paint);
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wparam == kHostCheckTimer && !IsWindow(g_preview.host)) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(kEndStatus);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// Layout units per pixel along one axis (LOGPIXELSX or LOGPIXELSY), from the
// screen's dots per inch.
double units_per_pixel(int axis) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, axis);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? kLayoutUnitsPerInch / dpi : kLayoutUnitsPerPixel96Dpi;
}

HWND create_child(HWND host, const PixelRect& place) {
  register_window_class(kWindowClass, window_proc);
  // No parent notification: a host that stops answering cannot hold up our start.
  return CreateWindowExW(WS_EX_NOPARENTNOTIFY, kWindowClass, widen(kPreviewCaption).c_str(),
                         WS_CHILD, place.left, place.top, place.width(), place.height(), host,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

class Win32PreviewHost final : public PreviewHost {
 public:
  std::optional<HostRect> pane(uint32_t handle) override {
    HWND host = window_from_value(handle);
    RECT client{};
    if (host == nullptr || !IsWindow(host) || !GetClientRect(host, &client)) return std::nullopt;
    return HostRect{0, 0, client.right, client.bottom};
  }
  double units_per_pixel_x() override { return units_per_pixel(LOGPIXELSX); }
  double units_per_pixel_y() override { return units_per_pixel(LOGPIXELSY); }
  bool decode(std::span<const unsigned char> bytes, Surface& out) override {
    return load_picture_bytes(bytes, out);
  }
  int show(uint32_t handle, const PixelRect& place, const Surface& picture) override;
};

int Win32PreviewHost::show(uint32_t handle, const PixelRect& place, const Surface& picture) {
  HWND host = window_from_value(handle);
  g_preview.host = host;
  g_preview.picture = picture;
  HWND window = create_child(host, place);
  if (window == nullptr) return kEndStatus;
  SetTimer(window, kHostCheckTimer, kHostCheckMs, nullptr);
  ShowWindow(window, SW_SHOWNA);
  UpdateWindow(window);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return kEndStatus;
}

}  // namespace

std::unique_ptr<PreviewHost> make_preview_host() {
  return std::make_unique<Win32PreviewHost>();
}

}  // namespace tolvi::win32
