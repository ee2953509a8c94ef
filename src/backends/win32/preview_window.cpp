#include "backends/win32/modes.h"

namespace tolvi::win32 {

int run_preview_window(uint32_t) {
  return 0;
}

}  // namespace tolvi::win32
