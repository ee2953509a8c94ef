// Registering the window classes of the back end's windows.
#pragma once

#include <windows.h>

namespace tolvi::win32 {

// Registers a class of this program named `name` with `procedure`, the program's
// icon and the arrow pointer; registering a name again does nothing.
void register_window_class(const wchar_t* name, WNDPROC procedure);

}  // namespace tolvi::win32
