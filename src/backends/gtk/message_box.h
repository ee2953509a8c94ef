// The OK-only message box of the settings dialog.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace tolvi::gtk {

inline constexpr const char* kMessageBoxCaption = "Tolvi";

// Shows `text` with an OK button over `parent` and waits until it is closed.
void message_box(GtkWindow* parent, const std::string& text);

}  // namespace tolvi::gtk
