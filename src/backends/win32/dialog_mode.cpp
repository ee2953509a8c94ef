// The settings dialog mode of the Win32 back end: the dialog window over the
// core's form, run modally until it is closed.
#include <ole2.h>

#include "backends/win32/dialog_host_win32.h"
#include "backends/win32/modes.h"
#include "settings_dialog/settings_dialog.h"

namespace tolvi::win32 {

int run_settings_dialog(Settings& settings, const Services& services, HWND owner) {
  const HRESULT com = OleInitialize(nullptr);  // the folder browser needs it
  {
    Win32DialogHost host(owner);
    Tolvi_P form(settings, host, services);
    host.attach(&form);
    form.Form_Load();
    host.run_modal();
  }
  if (SUCCEEDED(com)) OleUninitialize();
  return 0;
}

}  // namespace tolvi::win32
