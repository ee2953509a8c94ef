// The program's own folder and the settings file's path on a POSIX system.
#pragma once

#include <string>

namespace tolvi {

// The folder of the running executable (from /proc/self/exe), without a
// trailing separator; "." when it cannot be found.
std::string program_folder();

// The settings file's path, formed anew on every call.
std::string settings_path();

}  // namespace tolvi
