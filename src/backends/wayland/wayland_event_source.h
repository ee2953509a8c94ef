// A Wayland connection's events dispatched from the default GLib main context,
// so the loop's timers, yield and waits serve the saver as on X11.
//
// Supports: events already read into the client's queue (a round trip can bring
// them in without the socket showing input); requests flushed before the loop
// sleeps; being dispatched again from a handler that runs the loop (a present
// started by an output's new size waits for its frame inside the handler); a
// failed connection reported once and handed to `on_failure`.
#pragma once

#include <functional>

#include <glib.h>

#include "backends/glib/main_loop_yield.h"

struct wl_display;

namespace tolvi::wayland {

class WaylandEventSource final : public glib::QueuedEvents {
 public:
  WaylandEventSource(wl_display* display, std::function<void()> on_failure);
  ~WaylandEventSource();
  WaylandEventSource(const WaylandEventSource&) = delete;
  WaylandEventSource& operator=(const WaylandEventSource&) = delete;

  // Events read from the socket already, waiting in the client's queue.
  bool any_queued() override;

 private:
  struct Source;
  static gboolean prepare(GSource* source, gint* timeout);
  static gboolean check(GSource* source);
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer);

  GSource* source_;
  wl_display* display_;
};

}  // namespace tolvi::wayland
