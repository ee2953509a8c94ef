// Xlib events of one connection dispatched from the default GLib main context,
// those already read into Xlib's queue included (a reply can bring them in
// without the socket showing input).
#pragma once

#include <functional>

#include <X11/Xlib.h>
#include <glib.h>

namespace tolvi::gtk {

class XEventSource {
 public:
  using Handler = std::function<void(const XEvent&)>;
  XEventSource(::Display* display, Handler handler);
  ~XEventSource();
  XEventSource(const XEventSource&) = delete;
  XEventSource& operator=(const XEventSource&) = delete;

 private:
  struct Source;
  static gboolean prepare(GSource* source, gint* timeout);
  static gboolean check(GSource* source);
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer);

  ::Display* display_;
  Handler handler_;
  GSource* source_;
};

}  // namespace tolvi::gtk
