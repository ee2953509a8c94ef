// The settings dialog mode of the Win32 back end. The dialog window is not
// realised on Windows yet: /c reads the settings (the entry procedure has done
// so) and ends at once, writing nothing.
#include "backends/win32/modes.h"

namespace tolvi::win32 {

int run_settings_dialog(Settings&) {
  return 0;
}

}  // namespace tolvi::win32
