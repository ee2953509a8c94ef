// The saver show as a Wayland client, on every output.
#pragma once

#include <memory>

#include "backends/wayland/wayland_connection.h"
#include "saver/saver_host.h"
#include "startup/settings.h"

namespace tolvi::wayland {

// The line written where the compositor has no layer shell.
inline constexpr const char* kNoLayerShellMessage =
    "tolvi: this compositor offers no layer shell and keeps its own screen saver; the show "
    "runs in full-screen windows and ends when they lose the keyboard\n";

// The compositor the show runs on: the one WAYLAND_DISPLAY names, when it offers
// the layer shell or, failing that, xdg-shell toplevels. An X11 window through
// XWayland could neither hold the keyboard nor see it taken away, so on a
// Wayland session the show stays native. Null: the show runs on X11.
std::unique_ptr<WaylandConnection> saver_compositor();

// The show's window on `connection` for these settings (platform/backend_contract.h);
// its attach says false (with a line on standard error) when it cannot start there.
std::unique_ptr<SaverWindow> make_saver_window(std::unique_ptr<WaylandConnection> connection,
                                               const Settings& settings, bool cursor_hidden);

}  // namespace tolvi::wayland
