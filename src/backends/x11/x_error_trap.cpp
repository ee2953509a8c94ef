#include "backends/x11/x_error_trap.h"

namespace tolvi::x11 {

namespace {

// Xlib's handler takes no user data; one thread, and traps are not nested.
bool request_failed = false;

int note_error(::Display*, XErrorEvent*) {
  request_failed = true;
  return 0;
}

}  // namespace

XErrorTrap::XErrorTrap(::Display* display) : display_(display) {
  XSync(display_, False);
  request_failed = false;
  previous_ = XSetErrorHandler(note_error);
}

XErrorTrap::~XErrorTrap() {
  XSync(display_, False);
  XSetErrorHandler(previous_);
}

bool XErrorTrap::failed() {
  XSync(display_, False);
  return request_failed;
}

}  // namespace tolvi::x11
