/*
 * Hands the events of one X connection to a handler through a GLib source. Prepare and check judge
 * from Xlib's queue and the polled socket whether anything waits, and dispatch drains it into the
 * handler. GLib passes these callbacks just the GSource, so the owner travels in the struct that
 * extends it.
 */
#include "backends/x11/x_event_source.h"

#include <X11/extensions/XI2.h>

namespace tolvi::x11 {

struct XEventSource::Source {
  // Must stay first: the callbacks cast the GSource pointer straight to Source.
  GSource base;
  XEventSource* owner;
  GPollFD poll;
};

namespace {

GSourceFuncs source_functions;

struct PressSeen {
  int xi_opcode;
  bool seen = false;
};

// Notes a press and takes nothing.
Bool note_press(::Display*, XEvent* event, XPointer arg) {
  auto* seen = reinterpret_cast<PressSeen*>(arg);
  if (event->type == KeyPress || event->type == ButtonPress) seen->seen = true;
  if (event->type == GenericEvent && event->xcookie.extension == seen->xi_opcode &&
      (event->xcookie.evtype == XI_KeyPress || event->xcookie.evtype == XI_ButtonPress))
    seen->seen = true;
  // False means no match, so XCheckIfEvent leaves the event queued and goes on to the next.
  return False;
}

}  // namespace

bool press_queued(::Display* display, int xi_opcode) {
  // XCheckIfEvent reads what the socket holds even when events are queued
  // already (XEventsQueued would not), and shows the predicate each event once.
  PressSeen seen{xi_opcode};
  XEvent unused;
  XCheckIfEvent(display, &unused, note_press, reinterpret_cast<XPointer>(&seen));
  return seen.seen;
}

int input_extension_opcode(::Display* display) {
  int opcode = -1, event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return -1;
  return opcode;
}

XEventSource::XEventSource(::Display* display, Handler handler)
    : display_(display), handler_(std::move(handler)) {
  source_functions = {prepare, check, dispatch, nullptr, nullptr, nullptr};
  source_ = g_source_new(&source_functions, sizeof(Source));
  auto* source = reinterpret_cast<Source*>(source_);
  source->owner = this;
  source->poll = {ConnectionNumber(display), G_IO_IN, 0};
  g_source_add_poll(source_, &source->poll);
  g_source_set_can_recurse(source_, TRUE);  // events may come in during a nested loop
  g_source_attach(source_, nullptr);
}

XEventSource::~XEventSource() {
  // Destroying detaches the source from its context; the unref then drops the reference
  // g_source_new gave.
  g_source_destroy(source_);
  g_source_unref(source_);
}

gboolean XEventSource::prepare(GSource* source, gint* timeout) {
  *timeout = -1;
  return XEventsQueued(reinterpret_cast<Source*>(source)->owner->display_, QueuedAlready) > 0;
}

gboolean XEventSource::check(GSource* source) {
  auto* s = reinterpret_cast<Source*>(source);
  // Input on the socket may be only a reply or part of an event, so XPending reads it and counts.
  if (s->poll.revents & G_IO_IN) return XPending(s->owner->display_) > 0;
  return XEventsQueued(s->owner->display_, QueuedAlready) > 0;
}

gboolean XEventSource::dispatch(GSource* source, GSourceFunc, gpointer) {
  XEventSource* owner = reinterpret_cast<Source*>(source)->owner;
  // Asked again before each event, since the handler may run a nested loop that empties the queue,
  // and XNextEvent would then block.
  while (XPending(owner->display_) > 0) {
    XEvent event;
    XNextEvent(owner->display_, &event);
    owner->handler_(event);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace tolvi::x11
