/*
 * Opens the window for each mode of the program and tells whether another instance is running.
 * Instance look-ups and the hosted show share one lazily opened X connection, while the other
 * windows start GTK first, held to X11 for the saver and preview. Each opening returns a window
 * with status 0, or null with a failure status after a line on standard error.
 */
#include "backends/x11/x11_backend.h"

#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>

#include "backends/gtk/dialog_host_gtk.h"
#include "backends/gtk/gtk_start.h"
#ifdef TOLVI_WAYLAND
#include "backends/wayland/wayland_saver.h"
#endif
#include "backends/x11/caption_search.h"
#include "backends/x11/dialog_zoom.h"
#include "backends/x11/mode_windows.h"
#include "preview/preview_host.h"
#include "saver/saver_host.h"
#include "settings_dialog/form_host.h"
#include "startup/hosted_call.h"

namespace tolvi::x11 {

namespace {

// The counter ShowCursor(FALSE) returns for a cursor that was shown once.
constexpr int32_t kHiddenCursorCount = -1;
constexpr int kFailureStatus = 1;
constexpr const char* kNoWindowSystemMessage =
    "tolvi: cannot open a display (neither WAYLAND_DISPLAY nor DISPLAY names one that answers)\n";

void report_no_display() {
  std::fputs(no_display_message(std::getenv("DISPLAY")).c_str(), stderr);
}

// An empty WAYLAND_DISPLAY counts as unset. Only the variable is read; no connection is tried.
bool wayland_session() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland != nullptr && *wayland != '\0';
}

}  // namespace

std::string no_display_message(const char* display_variable) {
  if (display_variable == nullptr || *display_variable == '\0')
    return "tolvi: cannot open the X display: DISPLAY is not set\n";
  // A DISPLAY of ":5" is quoted back in the message, so the user sees which name failed.
  return std::string("tolvi: cannot open the X display \"") + display_variable + "\"\n";
}

X11Backend::~X11Backend() {
  if (display_) XCloseDisplay(display_);
}

Capabilities X11Backend::capabilities() const {
  return {.preview = true, .hosted_show = true, .desktop_snapshot = true, .several_outputs = true};
}

_XDisplay* X11Backend::display() {
  // The flag records the attempt, not its success: after one failure every later call returns null
  // without trying again.
  if (!display_tried_) display_ = XOpenDisplay(nullptr);
  display_tried_ = true;
  return display_;
}

bool X11Backend::reachable() {
  // The order matters: in a Wayland session the X display is not opened here at all.
  if (wayland_session() || display() != nullptr) return true;
  report_no_display();
  return false;
}

bool X11Backend::instance_running(std::string_view caption) {
  // Claims are asked first, which spares opening the X display when one is already held elsewhere.
  if (locks_.held_elsewhere(caption)) return true;
  // Without an X display no X window can exist.
  return display() != nullptr && caption_exists(display(), caption);
}

bool X11Backend::claim_instance(std::string_view caption) {
  return locks_.claim(caption);
}

int32_t X11Backend::hide_cursor() {
  return kHiddenCursorCount;  // the saver window hides it itself
}

bool X11Backend::start_gtk_on_x11() {
  // GTK's own start gives only success or failure here, so the reason is worded from DISPLAY.
  if (gtk::start_gtk("x11")) return true;
  report_no_display();
  return false;
}

Opened<SaverWindow> X11Backend::saver_window(const Settings& settings, bool cursor_hidden) {
#ifdef TOLVI_WAYLAND
  // On a Wayland desktop the show is a client of the compositor itself.
  if (auto compositor = wayland::saver_compositor())
    return {wayland::make_saver_window(std::move(compositor), settings, cursor_hidden), 0};
#else
  (void)settings;
#endif
  if (!start_gtk_on_x11()) return {nullptr, kFailureStatus};
  return {make_saver_window(cursor_hidden), 0};
}

Opened<DialogWindow> X11Backend::dialog_window() {
  // Null in place of "x11" leaves the choice of display open, so the message on failure names both
  // variables.
  if (!gtk::start_gtk(nullptr)) {
    std::fputs(kNoWindowSystemMessage, stderr);
    return {nullptr, kFailureStatus};
  }
  return {std::make_unique<gtk::GtkDialogHost>(zoom_rects), 0};
}

Opened<PreviewHost> X11Backend::preview_host() {
  if (!start_gtk_on_x11()) return {nullptr, kFailureStatus};
  return {make_preview_host(), 0};
}

Opened<SaverWindow> X11Backend::hosted_window(const HostedTarget& target) {
  if (display() == nullptr) {
    report_no_display();
    return {nullptr, kFailureStatus};
  }
  // The backend keeps ownership of this connection and closes it in its destructor, so whatever
  // still uses it must be gone by then.
  return make_hosted_window(display(), target);
}

}  // namespace tolvi::x11
