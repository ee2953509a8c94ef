// The entry procedure's host of the Linux program: the instance look-up by
// caption through Xlib, the saver, preview and hosted show on X11, and the
// settings dialog on GTK, on whatever display GDK opens (Wayland or X11).
//
// Supports: _NET_CLIENT_LIST when a window manager sets it, and a walk of the
// root's children and grandchildren (reparenting managers); captions from
// _NET_WM_NAME (UTF-8) or WM_NAME (any encoding Xlib converts); mapped and
// unmapped windows alike. The cursor is hidden by the saver window itself.
// The X display is opened only when a look-up or a mode needs it: where none can
// be opened no X window can exist, the dialog still runs on Wayland, and the
// modes that need X11 end with one line on standard error and status 1. GDK is
// held to X11 for those modes (a Wayland session sets DISPLAY for XWayland).
// The hosted show needs no GTK: it runs on the look-up's connection.
#pragma once

#include <string>

#include "startup/hosted_call.h"
#include "startup/main_procedure.h"

struct _XDisplay;

namespace tolvi::x11 {

class X11StartupHost final : public StartupHost, public HostedStartHost {
 public:
  X11StartupHost() = default;
  ~X11StartupHost() override;
  X11StartupHost(const X11StartupHost&) = delete;
  X11StartupHost& operator=(const X11StartupHost&) = delete;

  // A display to look for the other instance on: the X display, or a Wayland
  // session's (WAYLAND_DISPLAY set). Without either no mode can run; the line
  // saying what is missing is then written.
  bool instance_test_possible();

  bool window_exists(std::string_view caption) override;
  int start_preview(uint32_t host_window) override;
  int start_dialog(Settings& settings, const Services& services) override;
  int32_t hide_cursor() override;
  int start_saver(Settings& settings, Random& random, bool cursor_hidden,
                  const Services& services) override;
  int start_hosted_saver(Settings& settings, Random& random, const HostedTarget& target,
                         const Services& services) override;

 private:
  // The connection, opened on first use; null when it cannot be opened.
  _XDisplay* display();

  _XDisplay* display_ = nullptr;
  bool display_tried_ = false;
};

// The line written when a mode needs the X display and none can be opened:
// what is missing, by the DISPLAY variable's value.
std::string no_display_message(const char* display_variable);

}  // namespace tolvi::x11
