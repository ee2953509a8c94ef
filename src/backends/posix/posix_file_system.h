// The file system of a POSIX system, with the attribute words and wildcard
// rules the catalogue expects.
#pragma once

#include "platform/clock.h"
#include "platform/file_system.h"

namespace tolvi {

FileSystem& posix_file_system();
Clock& system_clock();

}  // namespace tolvi
