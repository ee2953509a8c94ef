/*
 * Answers the start-up procedure by passing its requests on to Win32 calls or to the run function
 * of the chosen mode, whose status is returned unchanged.
 */
#include "backends/win32/startup_host.h"

#include <windows.h>

#include "backends/win32/modes.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/window_handle.h"

namespace tolvi::win32 {

bool Win32StartupHost::window_exists(std::string_view caption) {
  // The null class name lets a top-level window of any class match by its title.
  return FindWindowW(nullptr, widen(caption).c_str()) != nullptr;
}

int Win32StartupHost::start_preview(uint32_t host_window) {
  return run_preview_window(host_window);
}

int Win32StartupHost::start_dialog(Settings& settings, const Services& services) {
  return run_settings_dialog(settings, services, dialog_owner(text_));
}

int32_t Win32StartupHost::hide_cursor() {
  // Returns the new display count; the cursor is hidden while it is below 0.
  return ShowCursor(FALSE);
}

int Win32StartupHost::start_saver(Settings& settings, Random& random, bool cursor_hidden,
                                  const Services& services) {
  return run_saver_window(settings, random, cursor_hidden, services);
}

}  // namespace tolvi::win32
