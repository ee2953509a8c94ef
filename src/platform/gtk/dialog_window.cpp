#include "platform/gtk/dialog_host_gtk.h"
#include "platform/gtk/modes.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/settings_path.h"
#include "settings_dialog/tolvi_p.h"

namespace tolvi::gtk {

namespace {

// Until the dialog has a picture loader of its own, every load fails and
// leaves the target as it was.
class NoPictureLoader : public PictureLoader {
 public:
  bool load(const std::string&, Surface&) override { return false; }
};

}  // namespace

int run_settings_dialog(Settings& settings) {
  // Track clicks page the bar by its large step, as a scroll bar's track does.
  g_object_set(gtk_settings_get_default(), "gtk-primary-button-warps-slider", FALSE, nullptr);
  GtkDialogHost host;
  NoPictureLoader pictures;
  Tolvi_P form(settings, host, posix_file_system(), pictures, settings_path());
  host.attach(&form);
  form.Form_Load();
  host.run_modal();
  return 0;
}

}  // namespace tolvi::gtk
