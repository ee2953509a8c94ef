#include "backends/win32/modes.h"

namespace tolvi::win32 {

int run_saver_window(Settings&, Random&, bool) {
  return 0;
}

}  // namespace tolvi::win32
