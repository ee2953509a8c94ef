// The three windows of the Win32 back end, each run until the process ends.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/services.h"
#include "startup/random.h"
#include "startup/settings.h"

namespace tolvi::win32 {

int run_saver_window(Settings& settings, Random& random, bool cursor_hidden,
                     const Services& services);
int run_preview_window(uint32_t host_window);
// The settings dialog (/c), modal over `owner` (the settings page that gave its
// handle as /c:HWND), or with no owner when that is null; returns the exit status.
int run_settings_dialog(Settings& settings, const Services& services, HWND owner);

}  // namespace tolvi::win32
