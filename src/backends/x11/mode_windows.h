// The windows the X11 back end opens for the modes (x11_backend.h asks for them).
#pragma once

#include <memory>

#include "platform/backend_contract.h"
#include "preview/preview_host.h"
#include "saver/saver_host.h"
#include "startup/hosted_call.h"

struct _XDisplay;

namespace tolvi::x11 {

// The saver window over every monitor (saver_window.cpp); GTK started on X11.
std::unique_ptr<SaverWindow> make_saver_window(bool cursor_hidden);
// The show inside a screen-saver host's window on `display` (hosted_saver.cpp);
// none, to end with status 0, when the window does not exist.
Opened<SaverWindow> make_hosted_window(_XDisplay* display, const HostedTarget& target);
// The preview's child window in a host's pane (preview_window.cpp); GTK started on X11.
std::unique_ptr<PreviewHost> make_preview_host();

}  // namespace tolvi::x11
