// The windows of the X11 back end, each run until the process ends.
#pragma once

#include <cstdint>

#include "platform/services.h"
#include "startup/hosted_call.h"
#include "startup/random.h"
#include "startup/settings.h"

struct _XDisplay;

namespace tolvi::x11 {

int run_saver_window(Settings& settings, Random& random, bool cursor_hidden,
                     const Services& services);
int run_preview_window(uint32_t host_window);
// The saver show inside a screen-saver host's window, on `display`.
int run_hosted_saver(_XDisplay* display, Settings& settings, Random& random,
                     const HostedTarget& target, const Services& services);

}  // namespace tolvi::x11
