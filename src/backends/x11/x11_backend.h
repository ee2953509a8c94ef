// The Linux desktop's back end (platform/backend_contract.h): the saver on the
// Wayland compositor where the session has one (the wayland back end, when built)
// and else on X11; the preview and the hosted show on an X display; the settings
// dialog on GTK on whatever display GDK opens (Wayland or X11); the instance test
// by caption on the X display and by claim (posix/instance_lock.h), which sees a
// dialog or saver on Wayland too.
//
// The X display is opened only when a look-up or a mode needs it: where none can
// be opened no X window can exist, the dialog still runs on Wayland, and the
// modes that need X11 end with one line on standard error and status 1. Outside a
// Wayland session no mode can run without it.
#pragma once

#include <string>

#include "backends/gtk/desktop_services.h"
#include "backends/posix/instance_lock.h"
#include "platform/backend_contract.h"

struct _XDisplay;

namespace tolvi::x11 {

class X11Backend final : public Backend {
 public:
  X11Backend() = default;
  ~X11Backend() override;
  X11Backend(const X11Backend&) = delete;
  X11Backend& operator=(const X11Backend&) = delete;

  Capabilities capabilities() const override;
  bool reachable() override;
  const Services& services() override { return services_.services(); }
  bool instance_running(std::string_view caption) override;
  bool claim_instance(std::string_view caption) override;
  int32_t hide_cursor() override;
  Opened<SaverWindow> saver_window(const Settings& settings, bool cursor_hidden) override;
  Opened<DialogWindow> dialog_window() override;
  Opened<PreviewHost> preview_host() override;
  Opened<SaverWindow> hosted_window(const HostedTarget& target) override;

 private:
  // The look-up's connection, opened on first use; null when it cannot be opened.
  _XDisplay* display();
  // Starts GTK on X11 only; false, having said what is missing, when it cannot.
  bool start_gtk_on_x11();

  gtk::DesktopServices services_;
  InstanceLocks locks_;
  _XDisplay* display_ = nullptr;
  bool display_tried_ = false;
};

// The line written when a mode needs the X display and none can be opened:
// what is missing, by the DISPLAY variable's value.
std::string no_display_message(const char* display_variable);

}  // namespace tolvi::x11
