// A real window manager (openbox) on a test's X server, and a panel such as a
// desktop keeps at a screen edge.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "harness.h"

namespace tolvi::e2e {

class WindowManager {
 public:
  // Starts openbox with a throw-away home and waits until it manages the screen.
  explicit WindowManager(XServer& x);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // The frame the manager put round `client` (its parent below the root).
  WindowId frame_of(WindowId client);

 private:
  XServer& x_;
  TempDir home_;
  pid_t pid_ = -1;
};

// A dock window (a panel) at the rectangle, in one colour, reserving that
// strip of the screen's top edge, kept above ordinary windows.
WindowId create_top_panel(XServer& x, int width, int height, uint32_t colour);

}  // namespace tolvi::e2e
