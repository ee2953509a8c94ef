/*
 * Registers a window class for the running executable, with the icon taken from its own resources.
 */
#include "backends/win32/window_class.h"

namespace tolvi::win32 {

namespace {

constexpr int kProgramIcon = 1;  // the icon group of the resource script

}  // namespace

void register_window_class(const wchar_t* name, WNDPROC procedure) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kProgramIcon));
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = name;
  // A name this program has already registered makes the call fail, and the earlier class keeps
  // its procedure.
  RegisterClassExW(&window_class);
}

}  // namespace tolvi::win32
