/*
 * Runs the Wayland client queue from the GLib main loop. Each pass, prepare either reports events
 * already queued or announces a read and flushes requests; after the poll, check completes or
 * cancels that read, and dispatch runs the handlers. The three share the flags in Source, where a
 * failure, once set, stays set.
 */
#include "backends/wayland/wayland_event_source.h"

#include <wayland-client.h>

namespace tolvi::wayland {

struct WaylandEventSource::Source {
  GSource base;
  wl_display* display;
  GPollFD fd;
  bool reading;  // a read is prepared: check reads or cancels it
  bool failed;
  std::function<void()>* on_failure;
};

WaylandEventSource::WaylandEventSource(wl_display* display, std::function<void()> on_failure)
    : display_(display) {
  static GSourceFuncs funcs = {prepare, check, dispatch, nullptr, nullptr, nullptr};
  // GLib allocates Source as zeroed memory and runs no constructor, so the callback is held by
  // pointer and freed by hand in the destructor.
  source_ = g_source_new(&funcs, sizeof(Source));
  auto* s = reinterpret_cast<Source*>(source_);
  s->display = display;
  s->fd = {wl_display_get_fd(display), G_IO_IN | G_IO_ERR | G_IO_HUP, 0};
  s->reading = false;
  s->failed = false;
  s->on_failure = new std::function<void()>(std::move(on_failure));
  g_source_add_poll(source_, &s->fd);
  g_source_set_can_recurse(source_, TRUE);
  g_source_attach(source_, nullptr);
}

WaylandEventSource::~WaylandEventSource() {
  auto* s = reinterpret_cast<Source*>(source_);
  // A prepared read left open would block other threads reading this display.
  if (s->reading) wl_display_cancel_read(s->display);
  delete s->on_failure;
  g_source_destroy(source_);
  g_source_unref(source_);
}

bool WaylandEventSource::any_queued() {
  // While a read is prepared the loop is between its poll and its check.
  if (reinterpret_cast<Source*>(source_)->reading) return false;
  // Nonzero means the queue holds events; zero has announced a read, which must be cancelled.
  if (wl_display_prepare_read(display_) != 0) return true;
  wl_display_cancel_read(display_);
  return false;
}

gboolean WaylandEventSource::prepare(GSource* source, gint* timeout) {
  auto* s = reinterpret_cast<Source*>(source);
  *timeout = -1;
  if (s->failed) return TRUE;
  // One announced read needs exactly one read or cancel, so a repeated prepare must not announce
  // another.
  if (s->reading) return FALSE;
  // Events already queued are dispatched before any read.
  if (wl_display_prepare_read(s->display) != 0) return TRUE;
  s->reading = true;
  wl_display_flush(s->display);
  return FALSE;
}

gboolean WaylandEventSource::check(GSource* source) {
  auto* s = reinterpret_cast<Source*>(source);
  if (!s->reading) return s->failed;
  s->reading = false;
  if ((s->fd.revents & G_IO_IN) == 0) {
    wl_display_cancel_read(s->display);
    if ((s->fd.revents & (G_IO_ERR | G_IO_HUP)) != 0) s->failed = true;
    return s->failed;
  }
  // Reading only queues the events; returning TRUE lets dispatch run their handlers, or report the
  // failure.
  if (wl_display_read_events(s->display) < 0) s->failed = true;
  return TRUE;
}

gboolean WaylandEventSource::dispatch(GSource* source, GSourceFunc, gpointer) {
  auto* s = reinterpret_cast<Source*>(source);
  if (!s->failed && wl_display_dispatch_pending(s->display) < 0) s->failed = true;
  if (s->failed) {
    (*s->on_failure)();
    // Removing the source keeps the failure from being reported again.
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace tolvi::wayland
