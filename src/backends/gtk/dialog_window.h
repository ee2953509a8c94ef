// The settings dialog's mode on GTK: on whatever display GDK opened.
#pragma once

#include "backends/gtk/dialog_host_gtk.h"
#include "platform/services.h"
#include "startup/settings.h"

namespace tolvi::gtk {

// Runs the dialog until the process is to end; `zoom` draws its opening and
// closing outlines where the display allows it.
int run_settings_dialog(Settings& settings, const Services& services, ZoomRects zoom = {});

}  // namespace tolvi::gtk
