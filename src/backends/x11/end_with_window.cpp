#include "backends/x11/end_with_window.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <gdk/gdkx.h>

namespace tolvi::x11 {
namespace {

// Xlib's hooks take no user data, so what they need lives here: the window
// and the native windows GDK made inside it.
struct Watched {
  std::vector<Window> ids;
  int status = 0;
};
Watched watched;

std::vector<Window> window_and_children(Display* display, Window window) {
  std::vector<Window> ids{window};
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) && children != nullptr) {
    ids.insert(ids.end(), children, children + count);
    XFree(children);
  }
  return ids;
}

bool is_watched(XID id) {
  return std::find(watched.ids.begin(), watched.ids.end(), id) != watched.ids.end();
}

// Runs for every error, before the error handler; returning 0 passes it on.
int end_on_lost_window(Display*, xError* error, XExtCodes*, int*) {
  const bool lost = error->errorCode == BadWindow || error->errorCode == BadDrawable;
  if (lost && is_watched(error->resourceID)) _exit(watched.status);
  return 0;
}

GdkFilterReturn end_on_destroy(GdkXEvent* native, GdkEvent*, gpointer) {
  const auto* event = static_cast<const XEvent*>(native);
  if (event->type == DestroyNotify && event->xdestroywindow.window == watched.ids.front()) {
    _exit(watched.status);
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace

void end_with_window(GtkWidget* window, int status) {
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  watched.ids = window_and_children(display, GDK_WINDOW_XID(gdk_window));
  watched.status = status;
  XExtCodes* codes = XAddExtension(display);
  if (codes != nullptr) XESetError(display, codes->extension, end_on_lost_window);
  gdk_window_add_filter(nullptr, end_on_destroy, nullptr);
}

}  // namespace tolvi::x11
