#include "backends/x11/startup_host.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtk/gtk.h>

#include "backends/gtk/dialog_window.h"
#ifdef TOLVI_WAYLAND
#include "backends/wayland/wayland_saver.h"
#endif
#include "backends/x11/dialog_zoom.h"
#include "backends/x11/modes.h"

namespace tolvi::x11 {

namespace {

constexpr long kMaxPropertyItems = 1 << 16;
constexpr const char* kProgramName = "tolvi";
// The counter ShowCursor(FALSE) returns for a cursor that was shown once.
constexpr int32_t kHiddenCursorCount = -1;
constexpr const char* kNoWindowSystemMessage =
    "tolvi: cannot open a display (neither WAYLAND_DISPLAY nor DISPLAY names one that answers)\n";

// Windows may vanish while they are looked at; that is not an error here.
int ignore_error(Display*, XErrorEvent*) {
  return 0;
}

std::vector<Window> client_list(Display* d) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Window> windows;
  const Atom list = XInternAtom(d, "_NET_CLIENT_LIST", True);
  if (list == None) return windows;
  if (XGetWindowProperty(d, DefaultRootWindow(d), list, 0, kMaxPropertyItems, False, XA_WINDOW,
                         &type, &format, &count, &after, &data) == Success &&
      data && type == XA_WINDOW && format == 32) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    windows.assign(ids, ids + count);
  }
  if (data) XFree(data);
  return windows;
}

std::vector<Window> children(Display* d, Window parent) {
  Window root = 0, up = 0, *kids = nullptr;
  unsigned count = 0;
  std::vector<Window> windows;
  if (XQueryTree(d, parent, &root, &up, &kids, &count) && kids) windows.assign(kids, kids + count);
  if (kids) XFree(kids);
  return windows;
}

// The children of the root and, for reparenting managers, their children,
// mapped or not: a saver still loading has not shown its window yet. GTK's
// unmapped 10 x 10 leader window is among them; it carries the program's
// name, which is neither caption looked for.
std::vector<Window> top_levels(Display* d) {
  std::vector<Window> found;
  for (const Window top : children(d, DefaultRootWindow(d))) {
    found.push_back(top);
    const std::vector<Window> inner = children(d, top);
    found.insert(found.end(), inner.begin(), inner.end());
  }
  return found;
}

std::string net_wm_name(Display* d, Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  std::string text;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, kMaxPropertyItems, False,
                         utf8, &type, &format, &count, &after, &data) == Success &&
      data && type == utf8 && format == 8)
    text.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return text;
}

std::string wm_name(Display* d, Window w) {
  XTextProperty property{};
  if (!XGetWMName(d, w, &property)) return {};
  char** list = nullptr;
  int count = 0;
  std::string text;
  if (Xutf8TextPropertyToTextList(d, &property, &list, &count) >= Success && list && count > 0)
    text = list[0];
  if (list) XFreeStringList(list);
  if (property.value) XFree(property.value);
  return text;
}

bool has_caption(Display* d, Window w, std::string_view caption) {
  const std::string name = net_wm_name(d, w);
  return (name.empty() ? wm_name(d, w) : name) == caption;
}

void report_no_display() {
  std::fputs(no_display_message(std::getenv("DISPLAY")).c_str(), stderr);
}

// GTK is started only for a mode that makes a window. It is not handed the
// command line, which the entry procedure has read already. Every window here
// draws in 2-D: GDK is told not to use OpenGL, so it neither loads the GL
// libraries nor probes the server for GL visuals when it opens the display (GDK
// reads the setting while it starts; programs we start later do not inherit it).
// `x11_only`: GDK may open only an X display, whatever else the session offers.
bool start_gtk(bool x11_only) {
  g_set_prgname(kProgramName);
  if (x11_only) gdk_set_allowed_backends("x11");
  const bool had_setting = g_getenv("GDK_GL") != nullptr;
  if (!had_setting) g_setenv("GDK_GL", "disable", TRUE);
  const bool started = gtk_init_check(nullptr, nullptr);
  if (!had_setting) g_unsetenv("GDK_GL");
  if (started) return true;
  if (x11_only) {
    report_no_display();
  } else {
    std::fputs(kNoWindowSystemMessage, stderr);
  }
  return false;
}

}  // namespace

std::string no_display_message(const char* display_variable) {
  if (display_variable == nullptr || *display_variable == '\0')
    return "tolvi: cannot open the X display: DISPLAY is not set\n";
  return std::string("tolvi: cannot open the X display \"") + display_variable + "\"\n";
}

X11StartupHost::~X11StartupHost() {
  if (display_) XCloseDisplay(display_);
}

_XDisplay* X11StartupHost::display() {
  if (!display_tried_) display_ = XOpenDisplay(nullptr);
  display_tried_ = true;
  return display_;
}

bool X11StartupHost::instance_test_possible() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && *wayland != '\0') return true;
  if (display() != nullptr) return true;
  report_no_display();
  return false;
}

bool X11StartupHost::window_exists(std::string_view caption) {
  // Without an X display no X window can exist.
  if (display() == nullptr) return false;
  XErrorHandler previous = XSetErrorHandler(ignore_error);
  // The client list misses windows a manager does not manage (override-redirect
  // ones), so the tree is walked as well.
  std::vector<Window> windows = client_list(display_);
  const std::vector<Window> walked = top_levels(display_);
  windows.insert(windows.end(), walked.begin(), walked.end());
  bool found = false;
  for (const Window w : windows) {
    if (has_caption(display_, w, caption)) {
      found = true;
      break;
    }
  }
  XSync(display_, False);
  XSetErrorHandler(previous);
  return found;
}

int X11StartupHost::start_preview(uint32_t host_window) {
  if (!start_gtk(true)) return 1;
  return run_preview_window(host_window);
}

int X11StartupHost::start_dialog(Settings& settings, const Services& services) {
  if (!start_gtk(false)) return 1;
  return gtk::run_settings_dialog(settings, services, zoom_rects);
}

int32_t X11StartupHost::hide_cursor() {
  return kHiddenCursorCount;
}

int X11StartupHost::start_saver(Settings& settings, Random& random, bool cursor_hidden,
                                const Services& services) {
#ifdef TOLVI_WAYLAND
  // On a Wayland desktop the show is a client of the compositor itself.
  if (auto compositor = wayland::saver_compositor())
    return wayland::run_wayland_saver(std::move(compositor), settings, random, cursor_hidden,
                                      services);
#endif
  if (!start_gtk(true)) return 1;
  return run_saver_window(settings, random, cursor_hidden, services);
}

int X11StartupHost::start_hosted_saver(Settings& settings, Random& random,
                                       const HostedTarget& target, const Services& services) {
  if (display() == nullptr) {
    report_no_display();
    return 1;
  }
  return run_hosted_saver(display_, settings, random, target, services);
}

}  // namespace tolvi::x11
