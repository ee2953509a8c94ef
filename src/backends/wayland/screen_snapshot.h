// The desktop as it is on one output, through zwlr_screencopy_manager_v1, before
// any surface of ours is mapped: the output's pixels at its own size.
#pragma once

#include "backends/wayland/wayland_connection.h"
#include "platform/surface.h"

namespace tolvi::wayland {

// False when the compositor offers no screencopy or the copy fails; `out` is
// then left as it was. Runs round trips: only before the loop takes the connection.
bool capture_output(WaylandConnection& connection, const Output& output, Surface& out);

}  // namespace tolvi::wayland
