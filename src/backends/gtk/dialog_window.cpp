/*
 * Builds the host before the form that takes it, then attaches, loads and runs the form in turn.
 */
#include "backends/gtk/dialog_window.h"

#include "settings_dialog/settings_dialog.h"

namespace tolvi::gtk {

int run_settings_dialog(Settings& settings, const Services& services, ZoomRects zoom) {
  GtkDialogHost host(std::move(zoom));
  Tolvi_P form(settings, host, services);
  host.attach(&form);
  form.Form_Load();
  host.run_modal();
  return 0;
}

}  // namespace tolvi::gtk
