/*
 * Keeps a topmost popup on each monitor but the primary one, all painted with one shared brush.
 * show() collects the monitor rectangles and then creates the windows, and rebuild() destroys the
 * old ones first. The caller's window procedure gets their messages and can hand WM_PAINT back to
 * paint().
 */
#include "backends/win32/monitor_covers.h"

#include "backends/win32/window_class.h"

namespace tolvi::win32 {

namespace {

constexpr const wchar_t* kCoverClass = L"Tolvi_A_Cover";

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY) == 0)
    reinterpret_cast<std::vector<RECT>*>(data)->push_back(info.rcMonitor);
  // TRUE keeps the enumeration going, even past a monitor whose details could not be read.
  return TRUE;
}

}  // namespace

MonitorCovers::~MonitorCovers() {
  // Windows go first, so no cover outlives the brush it is painted with.
  destroy();
  if (brush_) DeleteObject(brush_);
}

void MonitorCovers::destroy() {
  for (HWND window : windows_) DestroyWindow(window);
  windows_.clear();
}

void MonitorCovers::rebuild(WNDPROC procedure) {
  destroy();
  show(procedure);
}

void MonitorCovers::set_background(Pixel color) {
  if (brush_) DeleteObject(brush_);
  brush_ = CreateSolidBrush(RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
  // FALSE skips erasing, since paint() fills the whole client area anyway.
  for (HWND window : windows_) InvalidateRect(window, nullptr, FALSE);
}

void MonitorCovers::show(WNDPROC procedure) {
  std::vector<RECT> monitors;
  EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&monitors));
  if (monitors.empty()) return;
  register_window_class(kCoverClass, procedure);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  for (const RECT& r : monitors) {
    HWND window =
        CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kCoverClass, L"", WS_POPUP, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) continue;
    windows_.push_back(window);
    // Shown without activation, because a cover that took it would deactivate the saver window.
    ShowWindow(window, SW_SHOWNOACTIVATE);
  }
}

void MonitorCovers::paint(HWND cover, HDC dc) {
  RECT client{};
  GetClientRect(cover, &client);
  if (brush_) FillRect(dc, &client, brush_);
}

}  // namespace tolvi::win32
