#include <cstdio>

#include "platform/gtk/modes.h"

namespace tolvi::gtk {

int run_settings_dialog(Settings&) {
  std::fputs("tolvi: this mode is not built yet\n", stderr);
  return 0;
}

}  // namespace tolvi::gtk
