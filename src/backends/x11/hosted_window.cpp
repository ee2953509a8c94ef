/*
 * Finds the window a hosted show draws on and gets the desktop picture for it. The picture comes
 * from the pixmap named in a window property, else from the root's own pixels, and either way is
 * stretched to the window's size. Both sources end in one pixel reader, and a step that fails
 * yields an empty optional, which moves the search on to the next source or makes the call return
 * false.
 */
#include "backends/x11/hosted_window.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "backends/x11/x_error_trap.h"
#include "backends/x11/x_pixels.h"

namespace tolvi::x11 {

namespace {

std::optional<unsigned long> id_property(::Display* display, Window window, const char* name,
                                         Atom type) {
  // With True the atom is only looked up: a name nobody has interned gives None, so no window can
  // carry the property.
  const Atom property = XInternAtom(display, name, True);
  if (property == None) return std::nullopt;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> id;
  // Asks for one 32-bit item. Xlib hands format 32 data back as longs, whatever their size, hence
  // the cast to unsigned long.
  if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actual, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && actual == type && format == 32 && count == 1)
    id = *reinterpret_cast<unsigned long*>(data);
  if (data != nullptr) XFree(data);
  return id;
}

// The drawable's pixels in the rectangle, as a surface; none when it cannot be read.
std::optional<Surface> read_pixels(::Display* display, Drawable drawable, Visual* visual, int x,
                                   int y, int width, int height) {
  // Also catches the negative sizes that clipping gives for a window wholly off the root.
  if (width <= 0 || height <= 0) return std::nullopt;
  XErrorTrap trap(display);
  XImage* image = XGetImage(display, drawable, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (trap.failed() || image == nullptr) {
    if (image != nullptr) XDestroyImage(image);
    return std::nullopt;
  }
  Surface pixels = surface_from_image(image, visual);
  XDestroyImage(image);
  return pixels;
}

std::optional<Surface> read_screenshot(::Display* display, Window window, Visual* visual) {
  const auto pixmap = id_property(display, window, "_SCREENSAVER_SCREENSHOT", XA_PIXMAP);
  if (!pixmap) return std::nullopt;
  Window root = None;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  {
    // The pixmap id is just a number from a property and may name nothing by now; the trap turns
    // that error into an empty result.
    XErrorTrap trap(display);
    if (!XGetGeometry(display, *pixmap, &root, &x, &y, &width, &height, &border, &depth) ||
        trap.failed())
      return std::nullopt;
  }
  return read_pixels(display, *pixmap, visual, 0, 0, static_cast<int>(width),
                     static_cast<int>(height));
}

// The part of the root that `window` covers, clipped to the root.
std::optional<Surface> read_root_under(::Display* display, Window window,
                                       const XWindowAttributes& attributes) {
  Window root = attributes.root;
  Window child = None;
  int left = 0, top = 0;
  if (!XTranslateCoordinates(display, window, root, 0, 0, &left, &top, &child)) return std::nullopt;
  XWindowAttributes root_attributes{};
  if (!XGetWindowAttributes(display, root, &root_attributes)) return std::nullopt;
  // A window 800 wide at left -100 on a root 1920 wide gives x0 = 0 and x1 = 700, so 700 columns
  // are read. XGetImage fails on a rectangle that reaches past the root.
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  const int x1 = std::min(left + attributes.width, root_attributes.width);
  const int y1 = std::min(top + attributes.height, root_attributes.height);
  return read_pixels(display, root, root_attributes.visual, x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

Window virtual_root(::Display* display) {
  const Window root = DefaultRootWindow(display);
  Window root_return = None, parent = None, *children = nullptr;
  unsigned count = 0;
  Window found = root;
  if (XQueryTree(display, root, &root_return, &parent, &children, &count) && children) {
    // Stops at the first child whose property names a window other than the root; the result is
    // the id stored there, not the child itself.
    for (unsigned i = 0; i < count && found == root; ++i) {
      if (const auto inner = id_property(display, children[i], "__SWM_VROOT", XA_WINDOW))
        found = *inner;
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool read_desktop_under(::Display* display, Window window, const XWindowAttributes& attributes,
                        Surface& out) {
  std::optional<Surface> desktop = read_screenshot(display, window, attributes.visual);
  if (!desktop) desktop = read_root_under(display, window, attributes);
  if (!desktop) return false;
  // `out` is written only once a picture was read, so a false return leaves it untouched.
  Surface sized(attributes.width, attributes.height);
  stretch_copy(sized, 0, 0, attributes.width, attributes.height, *desktop, 0, 0, desktop->width(),
               desktop->height());
  out = std::move(sized);
  return true;
}

}  // namespace tolvi::x11
