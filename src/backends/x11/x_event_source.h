// Xlib events of one connection dispatched from the default GLib main context,
// those already read into Xlib's queue included (a reply can bring them in
// without the socket showing input).
#pragma once

#include <functional>

#include <X11/Xlib.h>
#include <glib.h>

#include "backends/glib/main_loop_yield.h"

namespace tolvi::x11 {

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

// Whether a key or button press is among the events of `display`: those in
// Xlib's queue and those the socket holds, read into the queue; none is taken.
// `xi_opcode` is the input extension's major opcode (its events name the
// presses a toolkit selected through it), or -1.
bool press_queued(::Display* display, int xi_opcode);

// The input extension's major opcode on `display`, or -1 where it has none.
int input_extension_opcode(::Display* display);

// Xlib's queue of one connection, for the cheap yield.
class XQueuedEvents final : public glib::QueuedEvents {
 public:
  explicit XQueuedEvents(::Display* display) : display_(display) {}
  bool any_queued() override { return XEventsQueued(display_, QueuedAlready) > 0; }

 private:
  ::Display* display_;
};

}  // namespace tolvi::x11
