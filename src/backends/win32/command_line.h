// The argument text on Windows: the command line as the system hands it over,
// after the program's own name.
#pragma once

#include <string>
#include <vector>

namespace tolvi::win32 {

// `command_line` (as GetCommandLineW gives it) without the program name and the
// blanks after it. The name is the first of `program_names` (this program's path in
// its long and short forms) that the line starts with, quoted or not, compared
// without regard to case and followed by a blank, a quote or the end; so an
// unquoted path with blanks in it is skipped whole. Failing that, the name is what
// the C runtime takes for it: up to the closing quote, or to the first blank.
std::wstring argument_tail(const wchar_t* command_line,
                           const std::vector<std::wstring>& program_names = {});

// This program's path in its long and its short form (either may be missing).
std::vector<std::wstring> this_program_names();

}  // namespace tolvi::win32
