// The argument text on Windows: the command line as the system hands it over,
// after the program's own name.
#pragma once

#include <string>

namespace tolvi::win32 {

// `command_line` (as GetCommandLineW gives it) without the program name, which
// is quoted or ends at the first blank, and without the blanks after it.
std::wstring argument_tail(const wchar_t* command_line);

}  // namespace tolvi::win32
