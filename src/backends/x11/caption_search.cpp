#include "backends/x11/caption_search.h"

#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tolvi::x11 {

namespace {

constexpr long kMaxPropertyItems = 1 << 16;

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

}  // namespace

bool caption_exists(::Display* display, std::string_view caption) {
  XErrorHandler previous = XSetErrorHandler(ignore_error);
  // The client list misses windows a manager does not manage (override-redirect
  // ones), so the tree is walked as well.
  std::vector<Window> windows = client_list(display);
  const std::vector<Window> walked = top_levels(display);
  windows.insert(windows.end(), walked.begin(), walked.end());
  bool found = false;
  for (const Window w : windows) {
    if (has_caption(display, w, caption)) {
      found = true;
      break;
    }
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  return found;
}

}  // namespace tolvi::x11
