// Reading the settings file, bounded, and a replacement that no kill leaves half written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings_storage.h"

namespace tolvi {

// The largest settings file read: anything larger reads as missing.
constexpr std::size_t kMaxSettingsFileBytes = std::size_t{1} << 20;

// The settings file's text; nothing when it is missing, cannot be read, is no regular
// file (a device, a FIFO: never waited on) or holds more than kMaxSettingsFileBytes. A
// file an in-place rewrite was killed in reads as the old text or the new one.
std::optional<std::string> read_settings_file(const std::string& path);

// Replaces the file at `path` with `bytes`. When it fails the file is as it was and the
// result carries strerror of the failure.
//
// - A symbolic link is followed: its target is replaced and the link stays.
// - A file the user may not write, or whose owner-write permission bit is clear (a
//   read-only file), is not replaced.
// - The new text is written to an unnamed file in the same folder, which is given a
//   name only once it is whole and at once renamed over the old file, so a crash or a
//   kill during the save leaves the old file or the new one. Termination signals wait
//   until the save is over; what a kill at the very moment of the rename leaves behind,
//   the next save removes.
// - Where the folder refuses a new file but the file itself may be written, it is
//   rewritten in place, such that a kill leaves it reading as the old text or the new
//   one (in_place_rewrite.h).
// - A missing folder is created.
FileWriteResult replace_file(const std::string& path, std::string_view bytes);

// The settings storage of a POSIX system: the two calls above.
SettingsStorage& posix_settings_storage();

}  // namespace tolvi
