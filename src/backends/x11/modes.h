// The three windows of the Linux back end, each run until the process ends.
#pragma once

#include <cstdint>

#include "platform/services.h"
#include "startup/hosted_call.h"
#include "startup/random.h"
#include "startup/settings.h"

struct _XDisplay;

namespace tolvi::gtk {

int run_saver_window(Settings& settings, Random& random, bool cursor_hidden,
                     const Services& services);
int run_preview_window(uint32_t host_window);
int run_settings_dialog(Settings& settings, const Services& services);
// The saver show inside a screen-saver host's window, on `display`.
int run_hosted_saver(_XDisplay* display, Settings& settings, Random& random,
                     const HostedTarget& target, const Services& services);

}  // namespace tolvi::gtk
