#include "backends/gtk/dialog_host_gtk.h"
#include "backends/gtk/modes.h"
#include "backends/gtk/pixbuf_loader.h"
#include "backends/posix/posix_file_system.h"
#include "backends/posix/settings_path.h"
#include "settings_dialog/settings_dialog.h"

namespace tolvi::gtk {

int run_settings_dialog(Settings& settings) {
  GtkDialogHost host;
  PixbufLoader pictures;
  Tolvi_P form(settings, host, posix_file_system(), pictures, settings_path);
  host.attach(&form);
  form.Form_Load();
  host.run_modal();
  return 0;
}

}  // namespace tolvi::gtk
