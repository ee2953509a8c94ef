/*
 * Prints a notice to stderr and returns 0, ignoring its argument.
 */
#include <cstdio>

#include "platform/gtk/modes.h"

namespace tolvi::gtk {

int run_preview_window(uint32_t) {
  std::fputs("tolvi: this mode is not built yet\n", stderr);
  return 0;
}

}  // namespace tolvi::gtk
