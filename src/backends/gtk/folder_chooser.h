// The folder browser of the settings dialog: a modal select-folder chooser.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <optional>
#include <string>

namespace tolvi::gtk {

// The longest path the browser hands back, in characters.
inline constexpr std::size_t kFolderPathChars = 260;

// The first kFolderPathChars characters of a UTF-8 path (never splitting one).
std::string cut_folder_path(const std::string& path);

// Shows the chooser with this title over `parent` and waits for it to close.
// The chosen folder, or nothing when the user cancels or closes it.
std::optional<std::string> choose_folder(GtkWindow* parent, const std::string& title);

}  // namespace tolvi::gtk
