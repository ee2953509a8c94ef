// The entry procedure's host on X11: the instance look-up by caption through
// Xlib, and the three modes of the GTK back end.
//
// Supports: _NET_CLIENT_LIST when a window manager sets it, and a walk of the
// root's children and grandchildren (reparenting managers); captions from
// _NET_WM_NAME (UTF-8) or WM_NAME (any encoding Xlib converts); mapped and
// unmapped windows alike. The cursor is hidden by the saver window itself.
// The hosted show needs no GTK: it runs on this connection.
#pragma once

#include <string>

#include "startup/hosted_call.h"
#include "startup/main_procedure.h"

struct _XDisplay;

namespace tolvi::gtk {

class GtkStartupHost final : public StartupHost, public HostedStartHost {
 public:
  // `display` is an open connection the host closes when it is destroyed.
  explicit GtkStartupHost(_XDisplay* display) : display_(display) {}
  ~GtkStartupHost() override;
  GtkStartupHost(const GtkStartupHost&) = delete;
  GtkStartupHost& operator=(const GtkStartupHost&) = delete;

  bool window_exists(std::string_view caption) override;
  int start_preview(uint32_t host_window) override;
  int start_dialog(Settings& settings, const Services& services) override;
  int32_t hide_cursor() override;
  int start_saver(Settings& settings, Random& random, bool cursor_hidden,
                  const Services& services) override;
  int start_hosted_saver(Settings& settings, Random& random, const HostedTarget& target,
                         const Services& services) override;

 private:
  _XDisplay* display_;
};

// The message written when the X display cannot be opened.
inline constexpr const char* kNoDisplayMessage = "tolvi: cannot open the X display\n";

}  // namespace tolvi::gtk
