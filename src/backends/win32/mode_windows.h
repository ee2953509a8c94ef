// The windows the Win32 back end opens for the modes (win32_backend.h asks for them).
#pragma once

#include <memory>

#include "preview/preview_host.h"
#include "saver/saver_host.h"

namespace tolvi::win32 {

// The saver window over the primary monitor, covers on the others (saver_window.cpp);
// `cursor_hidden` (/s): losing the activation ends the show.
std::unique_ptr<SaverWindow> make_saver_window(bool cursor_hidden);
// The preview's child window Tolvi_R in a host's pane (preview_window.cpp).
std::unique_ptr<PreviewHost> make_preview_host();

}  // namespace tolvi::win32
