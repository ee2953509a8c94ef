// The preview's host on X11: the picture in a borderless window that is made a
// child of the host's pane, placed at its top-left corner and sized to it.
//
// - The host is an X11 window id. A handle of 0, one that names no window, or one
//   that names the root or a virtual root, names no pane.
// - The window is realised, reparented into the host and only then mapped, so
//   no window manager ever manages it.
// - The host ends a preview by destroying its pane, which destroys our window
//   with it; the process then ends with status 0 before GTK can warn about
//   the lost window (end_with_window.h).
#include <algorithm>
#include <optional>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "backends/gtk/cairo_pixels.h"
#include "backends/gtk/pixbuf_loader.h"
#include "backends/x11/end_with_window.h"
#include "backends/x11/mode_windows.h"
#include "preview/preview_geometry.h"
#include "preview/preview_host.h"
#include "preview/preview_picture.h"

namespace tolvi::x11 {
namespace {

constexpr double kUnitsPerPixel = kLayoutUnitsPerPixel96Dpi;
constexpr int kEndStatus = 0;

bool has_property(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const bool read = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType,
                                       &type, &format, &count, &after, &data) == Success;
  if (data != nullptr) XFree(data);
  return read && type != None;
}

// True when the window list `list` on `window` holds `wanted`.
bool listed(Display* display, Window window, Atom list, Window wanted) {
  constexpr long kMaxWindows = 1024;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, list, 0, kMaxWindows, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) != Success) {
    return false;
  }
  bool found = false;
  if (type == XA_WINDOW && format == 32) {
    const auto* windows = reinterpret_cast<const unsigned long*>(data);
    found = std::find(windows, windows + count, wanted) != windows + count;
  }
  if (data != nullptr) XFree(data);
  return found;
}

// The root, or a virtual root standing in for it (one that a window manager lists in
// _NET_VIRTUAL_ROOTS or marks with __SWM_VROOT), is no host pane: a child that covers
// it would cover the screen, and nothing would ever end it.
bool is_a_root(Display* display, Window host, Window root) {
  if (host == root) return true;
  if (listed(display, root, XInternAtom(display, "_NET_VIRTUAL_ROOTS", False), host)) return true;
  return has_property(display, host, XInternAtom(display, "__SWM_VROOT", False));
}

// The host's outer rectangle in root coordinates; none when the id names no window or
// names a root.
std::optional<HostRect> read_host_rect(GdkDisplay* gdk_display, Window host) {
  if (host == None) return std::nullopt;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  XWindowAttributes attributes{};
  int left = 0;
  int top = 0;
  Window child = None;
  gdk_x11_display_error_trap_push(gdk_display);
  const bool found =
      XGetWindowAttributes(display, host, &attributes) != 0 &&
      XTranslateCoordinates(display, host, attributes.root, 0, 0, &left, &top, &child) != 0 &&
      !is_a_root(display, host, attributes.root);
  const bool failed = gdk_x11_display_error_trap_pop(gdk_display) != 0;
  if (!found || failed) return std::nullopt;
  const int border = attributes.border_width;
  return HostRect{left - border, top - border, left + attributes.width + border,
                  top + attributes.height + border};
}

gboolean draw_picture(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* image = static_cast<cairo_surface_t*>(data);
  gtk::set_source_pixel(cr, kPreviewBackground);
  cairo_paint(cr);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  return TRUE;
}

// Tolvi_R with its one control, Img_Prev, which shows `image`.
GtkWidget* make_form(const PixelRect& place, cairo_surface_t* image) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), kPreviewCaption);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
  gtk_window_move(GTK_WINDOW(window), place.left, place.top);
  gtk_window_set_default_size(GTK_WINDOW(window), std::max(1, place.width()),
                              std::max(1, place.height()));
  GtkWidget* img_prev = gtk_drawing_area_new();
  g_signal_connect(img_prev, "draw", G_CALLBACK(draw_picture), image);
  gtk_container_add(GTK_CONTAINER(window), img_prev);
  return window;
}

// Makes the realised window a child of the host, placed and sized; false when
// the host went away meanwhile.
bool embed(GtkWidget* window, Window host, const PixelRect& place) {
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  GdkDisplay* gdk_display = gdk_window_get_display(gdk_window);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  const Window self = GDK_WINDOW_XID(gdk_window);
  gdk_x11_display_error_trap_push(gdk_display);
  XReparentWindow(display, self, host, place.left, place.top);
  XMoveResizeWindow(display, self, place.left, place.top, std::max(1, place.width()),
                    std::max(1, place.height()));
  XSync(display, False);
  return gdk_x11_display_error_trap_pop(gdk_display) == 0;
}

// Maps the window; false when the host was destroyed before it could be shown.
bool show_window(GtkWidget* window) {
  GdkDisplay* gdk_display = gtk_widget_get_display(window);
  gdk_x11_display_error_trap_push(gdk_display);
  gtk_widget_show_all(window);
  XSync(GDK_DISPLAY_XDISPLAY(gdk_display), False);
  return gdk_x11_display_error_trap_pop(gdk_display) == 0;
}

class X11PreviewHost final : public PreviewHost {
 public:
  std::optional<HostRect> pane(uint32_t handle) override {
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display)) return std::nullopt;
    return read_host_rect(gdk_display, static_cast<Window>(handle));
  }
  double units_per_pixel_x() override { return kUnitsPerPixel; }
  double units_per_pixel_y() override { return kUnitsPerPixel; }
  bool decode(std::span<const unsigned char> bytes, Surface& out) override {
    return gtk::load_picture_bytes(bytes, out);
  }
  int show(uint32_t handle, const PixelRect& place, const Surface& picture) override;
};

int X11PreviewHost::show(uint32_t handle, const PixelRect& place, const Surface& picture) {
  Surface shown = picture;  // the window draws from it until the process ends
  cairo_surface_t* image = gtk::wrap_pixels(shown);
  GtkWidget* window = make_form(place, image);
  gtk_widget_realize(window);
  end_with_window(window, kEndStatus);
  if (!embed(window, static_cast<Window>(handle), place) || !show_window(window)) return kEndStatus;
  gtk_main();
  return kEndStatus;
}

}  // namespace

std::unique_ptr<PreviewHost> make_preview_host() {
  return std::make_unique<X11PreviewHost>();
}

}  // namespace tolvi::x11
