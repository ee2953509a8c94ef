// Xlib requests whose errors are expected (a window or pixmap that may be gone,
// a server that refuses shared memory): while a trap lives, errors are noted
// instead of reaching the error handler.
#pragma once

#include <X11/Xlib.h>

namespace tolvi::x11 {

class XErrorTrap {
 public:
  explicit XErrorTrap(::Display* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Waits for the server's answers so far; true when any request failed.
  bool failed();

 private:
  ::Display* display_;
  XErrorHandler previous_;
};

}  // namespace tolvi::x11
