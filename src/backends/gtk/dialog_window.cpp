#include "backends/gtk/dialog_host_gtk.h"
#include "backends/gtk/modes.h"
#include "settings_dialog/settings_dialog.h"

namespace tolvi::gtk {

int run_settings_dialog(Settings& settings, const Services& services) {
  GtkDialogHost host;
  Tolvi_P form(settings, host, services);
  host.attach(&form);
  form.Form_Load();
  host.run_modal();
  return 0;
}

}  // namespace tolvi::gtk
