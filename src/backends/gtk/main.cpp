// The program file: opens the display, gathers the services of the Linux back
// end and hands over to the entry procedure.
#include <cstdio>

#include <X11/Xlib.h>

#include "backends/gtk/pixbuf_loader.h"
#include "backends/gtk/startup_host.h"
#include "backends/posix/atomic_file.h"
#include "backends/posix/iconv_text_encoding.h"
#include "backends/posix/posix_file_system.h"
#include "backends/posix/settings_path.h"
#include "platform/backend_contract.h"
#include "startup/main_procedure.h"
#include "startup/settings.h"

int main(int argc, char** argv) {
  tolvi::set_default_pixel_storage(tolvi::backend_pixel_storage());
  const std::string text = tolvi::argument_text(argc, argv);
  // Every mode needs the display, if only for the instance test.
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs(tolvi::gtk::kNoDisplayMessage, stderr);
    return 1;
  }
  tolvi::gtk::GtkStartupHost host(display);
  tolvi::gtk::PixbufLoader pictures;
  const tolvi::Services services{tolvi::posix_file_system(),
                                 tolvi::posix_settings_storage(),
                                 tolvi::posix_settings_location(),
                                 tolvi::iconv_text_encoding(),
                                 pictures,
                                 tolvi::system_clock()};
  tolvi::Settings settings;
  tolvi::Random random(services.clock);
  return tolvi::Main(text, settings, host, services, random);
}
