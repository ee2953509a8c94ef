// Plain windows in the background colour over every monitor but the primary
// one, so that the saver hides the whole desktop. They share the saver
// window's procedure, so a key or a click on them ends the saver as well.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/surface.h"

namespace tolvi::win32 {

class MonitorCovers {
 public:
  MonitorCovers() = default;
  ~MonitorCovers();
  MonitorCovers(const MonitorCovers&) = delete;
  MonitorCovers& operator=(const MonitorCovers&) = delete;

  void set_background(Pixel color);
  // Makes and shows a cover for each monitor other than the primary one.
  void show(WNDPROC procedure);
  // After the monitors changed: the covers made afresh for the monitors there are now.
  void rebuild(WNDPROC procedure);
  // WM_PAINT of a cover.
  void paint(HWND cover, HDC dc);

 private:
  void destroy();

  std::vector<HWND> windows_;
  HBRUSH brush_ = nullptr;
};

}  // namespace tolvi::win32
