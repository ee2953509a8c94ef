#include "backends/win32/window_handle.h"

#include "startup/main_procedure.h"

namespace tolvi::win32 {

HWND window_from_value(uint32_t value) {
  return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(value)));
}

HWND dialog_owner(const std::string& text) {
  // The number stands where /p has its handle: from the fourth character on.
  const uint32_t value = preview_handle(text);
  if (value == 0) return nullptr;
  HWND owner = window_from_value(value);
  return IsWindow(owner) ? owner : nullptr;
}

}  // namespace tolvi::win32
