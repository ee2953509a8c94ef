// Preview mode on Win32: the sample picture in the window Tolvi_R, a child of
// the host's preview pane, at its top-left corner and sized to its client area.
//
// - Layout units per pixel come from the screen's real dots per inch.
// - A handle that names no window ends the preview at once with status 0.
// - The host ends a preview by destroying its pane, which destroys our child
//   window with it; a check every kHostCheckMs also ends the preview when the
//   host has gone without that (a host that crashed).
#include <windows.h>

#include <cstdint>

#include "backends/win32/dib_section.h"
#include "backends/win32/modes.h"
#include "backends/win32/ole_picture_loader.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/window_class.h"
#include "backends/win32/window_handle.h"
#include "platform/assets.h"
#include "preview/preview_geometry.h"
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

// Layout units per pixel across and down, from the screen's dots per inch.
void units_per_pixel(double& across, double& down) {
  HDC screen = GetDC(nullptr);
  const int dpi_x = GetDeviceCaps(screen, LOGPIXELSX);
  const int dpi_y = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  across = dpi_x > 0 ? kLayoutUnitsPerInch / dpi_x : kLayoutUnitsPerPixel96Dpi;
  down = dpi_y > 0 ? kLayoutUnitsPerInch / dpi_y : kLayoutUnitsPerPixel96Dpi;
}

HWND create_child(HWND host, const PixelRect& place) {
  register_window_class(kWindowClass, window_proc);
  // No parent notification: a host that stops answering cannot hold up our start.
  return CreateWindowExW(WS_EX_NOPARENTNOTIFY, kWindowClass, widen(kPreviewCaption).c_str(),
                         WS_CHILD, place.left, place.top, place.width, place.height, host, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

int run_preview_window(uint32_t host_window) {
  HWND host = window_from_value(host_window);
  RECT client{};
  if (host == nullptr || !IsWindow(host) || !GetClientRect(host, &client)) return kEndStatus;
  double across = kLayoutUnitsPerPixel96Dpi;
  double down = kLayoutUnitsPerPixel96Dpi;
  units_per_pixel(across, down);

  Settings geometry;
  set_preview_geometry(geometry, HostRect{0, 0, client.right, client.bottom}, across, down);
  const PixelRect place = preview_placement(geometry, across, down);
  Surface sample;
  load_picture_bytes(asset(kSampleAsset), sample);
  g_preview.host = host;
  g_preview.picture = preview_picture(sample, place.width, place.height);

  HWND window = create_child(host, place);
  if (window == nullptr) return kEndStatus;
  SetTimer(window, kHostCheckTimer, kHostCheckMs, nullptr);
  ShowWindow(window, SW_SHOWNA);
  UpdateWindow(window);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return kEndStatus;
}

}  // namespace tolvi::win32
