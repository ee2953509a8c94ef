// Until the core takes its file access from the back end: the whole-file read
// and replace that the settings file calls, on the Unicode file API.
#include "backends/posix/atomic_file.h"
#include "backends/win32/settings_place.h"

namespace tolvi {

std::optional<std::string> read_whole_file(const std::string& path) {
  return win32::read_whole_file(path);
}

bool replace_file(const std::string& path, std::string_view bytes) {
  return win32::replace_file(path, bytes);
}

}  // namespace tolvi
