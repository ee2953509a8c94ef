// The Windows back end (platform/backend_contract.h): Win32 and GDI windows, the
// OLE picture, code page 932 through the system; the instance test by caption
// with FindWindow (the window's caption is the claim), the cursor through
// ShowCursor. No hosted show: Windows starts a screen saver with its switches.
#pragma once

#include <windows.h>

#include "backends/win32/isolated_loader.h"
#include "platform/backend_contract.h"

namespace tolvi::win32 {

class Win32Backend final : public Backend {
 public:
  // `dialog_owner`: the window /c:HWND named, the settings dialog's owner (or null).
  explicit Win32Backend(HWND dialog_owner = nullptr);
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  Capabilities capabilities() const override;
  bool reachable() override { return true; }
  const Services& services() override { return services_; }
  bool instance_running(std::string_view caption) override;
  bool claim_instance(std::string_view) override { return true; }
  int32_t hide_cursor() override;
  Opened<SaverWindow> saver_window(const Settings& settings, bool cursor_hidden) override;
  Opened<DialogWindow> dialog_window() override;
  Opened<PreviewHost> preview_host() override;

 private:
  IsolatedLoader pictures_;  // each picture decoded in a process of its own
  Services services_;
  bool ole_started_ = false;
  HWND dialog_owner_;
};

}  // namespace tolvi::win32
