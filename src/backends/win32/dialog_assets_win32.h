// The settings dialog's embedded pictures, and the pointers made from them.
#pragma once

#include <windows.h>

#include "platform/surface.h"
#include "settings_dialog/form_host.h"

namespace tolvi::win32 {

// The embedded picture `name`: with its opacity, or with the top byte cleared.
Surface asset_with_alpha(const char* name);
Surface asset_opaque(const char* name);

// The state pictures of the buttons.
StatePictures state_pictures();

// A pointer from a picture with opacity and its hot spot; null when it cannot be made.
HCURSOR cursor_from_picture(const Surface& picture, int hot_x, int hot_y);

// The dialog's pointers: its own, the link's, and the system's hourglass and arrow.
struct DialogCursors {
  HCURSOR dialog = nullptr;
  HCURSOR link = nullptr;
  HCURSOR wait = nullptr;
  HCURSOR arrow = nullptr;
};
DialogCursors load_dialog_cursors();
void destroy_dialog_cursors(DialogCursors& cursors);

}  // namespace tolvi::win32
