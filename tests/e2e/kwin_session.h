// KWin 5.27 (KDE Plasma's compositor) headless, on its virtual back end, under
// a D-Bus session of its own, as the session's user with its own
// XDG_RUNTIME_DIR: a compositor with the layer shell that is not built on
// wlroots. Its screen is read back through its screenshot D-Bus interface,
// keys and pointer motion go in through its fake-input protocol; both are let
// in by the variables KWin has for tests, which skip its permission checks.
// One fake keyboard and pointer stay on its seat from its start, as a
// desktop's do (each key typed comes from a device of its own).
//
// Typical use:
//   tolvi::e2e::KWinSession kwin(640, 480, 2);
//   kwin.start({binary, "/s"}, err_path);
//   kwin.wait_until([&] { auto shot = kwin.capture(); return shot && ...; });
//   kwin.key(30);  // KEY_A
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "sway_session.h"

namespace tolvi::e2e {

class KWinSession : public DesktopSession {
 public:
  // `outputs` side by side, each `width` x `height` surface units at `scale`
  // (its mode that many times as many pixels). The screen is read back in
  // surface units: at another scale than 1, what the outputs show scaled to them.
  KWinSession(int width, int height, int outputs = 1, double scale = 1.0);

  // The whole layout, with the cursor when asked; nothing when it could not be read.
  std::optional<Capture> capture(bool with_cursor = false);
  // Presses and releases the key of this Linux key code; false when it failed.
  bool key(unsigned code);
  // Moves the pointer to a place of the layout; false when it failed.
  bool move_pointer(int x, int y);
  // Whether KWin has a window titled `title` (as its window search finds it).
  bool has_window(const std::string& title);

 private:
  // Calls a method of KWin's on its D-Bus session (gdbus call's arguments after
  // the destination); its reply as gdbus prints it, or nothing when it failed.
  std::optional<std::string> call(const std::vector<std::string>& arguments);
};

}  // namespace tolvi::e2e
