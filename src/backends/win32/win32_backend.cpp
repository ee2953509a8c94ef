/*
 * Bundles the Win32 services for the core and makes the saver, dialog or preview window on
 * request. The services are put together at construction; a window is made only when its function
 * is called, and OLE is started only for the dialog.
 */
#include "backends/win32/win32_backend.h"

#include <windows.h>

#include <ole2.h>

#include "backends/win32/dialog_host_win32.h"
#include "backends/win32/mode_windows.h"
#include "backends/win32/settings_place.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_file_system.h"
#include "backends/win32/win32_text_encoding.h"
#include "preview/preview_host.h"
#include "saver/saver_host.h"
#include "settings_dialog/form_host.h"

namespace tolvi::win32 {

Win32Backend::Win32Backend(HWND dialog_owner)
    : services_{win32_file_system(),
                win32_settings_storage(),
                win32_settings_location(),
                win32_text_encoding(),
                pictures_,
                win32_clock()},
      dialog_owner_(dialog_owner) {}

Win32Backend::~Win32Backend() {
  // OleUninitialize must balance a successful OleInitialize, and on the same thread, so the back
  // end has to be destroyed on the thread that called dialog_window.
  if (ole_started_) OleUninitialize();
}

Capabilities Win32Backend::capabilities() const {
  return {.preview = true, .hosted_show = false, .desktop_snapshot = true, .several_outputs = true};
}

bool Win32Backend::instance_running(std::string_view caption) {
  return FindWindowW(nullptr, widen(caption).c_str()) != nullptr;
}

int32_t Win32Backend::hide_cursor() {
  return ShowCursor(FALSE);
}

Opened<SaverWindow> Win32Backend::saver_window(const Settings&, bool cursor_hidden) {
  // The host takes cursor_hidden as its s_mode, so it also decides whether losing the activation
  // ends the show.
  return {make_saver_window(cursor_hidden), 0};
}

Opened<DialogWindow> Win32Backend::dialog_window() {
  // The folder browser needs OLE; it is let go when the back end is.
  ole_started_ = SUCCEEDED(OleInitialize(nullptr));
  return {std::make_unique<Win32DialogHost>(dialog_owner_), 0};
}

Opened<PreviewHost> Win32Backend::preview_host() {
  return {make_preview_host(), 0};
}

}  // namespace tolvi::win32
