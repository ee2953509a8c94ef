// The single-instance claim of one caption, for the user: a lock file per caption
// in $XDG_RUNTIME_DIR/tolvi/ (without that variable, /tmp/tolvi-<uid>/, made by
// us, ours alone and closed to others), held with an open-file lock (fcntl's
// F_OFD_SETLK) and released by the kernel when the process ends, however it
// ends; a look at it (F_OFD_GETLK) takes nothing, so starts that look at once
// never see each other. A window on a display that no caption search can see
// (Wayland) is found through it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvi {

class InstanceLocks {
 public:
  // Another process holds the claim of `caption`.
  bool held_elsewhere(std::string_view caption);
  // Takes the claim for the rest of the process's life; false when another
  // process holds it. Where no safe folder can be had there is no claim to take
  // and this says true.
  bool claim(std::string_view caption);

 private:
  std::optional<std::string> path(std::string_view caption);
  std::vector<std::string> claimed_;
};

// The folder of the claims: $XDG_RUNTIME_DIR/tolvi when the variable names an
// absolute folder, else /tmp/tolvi-<uid>; none when it cannot be made or is not
// a folder of the user's own that no one else may write.
std::optional<std::string> instance_lock_folder(const char* runtime_dir);

}  // namespace tolvi
