// The Linux program: gathers the services of the POSIX, GTK and X11 back ends and
// hands over to the entry procedure, or, when a screen-saver host started us, to
// the hosted start. No display is opened here: each mode opens the one it needs.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "backends/gtk/isolated_loader.h"
#include "backends/gtk/picture_decoder.h"
#include "backends/posix/atomic_file.h"
#include "backends/posix/iconv_text_encoding.h"
#include "backends/posix/posix_file_system.h"
#include "backends/posix/settings_path.h"
#include "backends/posix/termination.h"
#include "backends/x11/startup_host.h"
#include "platform/backend_contract.h"
#include "startup/hosted_call.h"
#include "startup/main_procedure.h"
#include "startup/settings.h"

namespace {

constexpr const char* kHostWindowVariable = "XSCREENSAVER_WINDOW";

}  // namespace

int main(int argc, char** argv) {
  tolvi::set_default_pixel_storage(tolvi::backend_pixel_storage());
  // The program started again to decode one picture (picture_decoder.h): no display.
  if (tolvi::is_decoder_command(argc, argv)) return tolvi::gtk::run_picture_decoder(argc, argv);
  const std::string text = tolvi::argument_text(argc, argv);
  const std::optional<tolvi::HostedTarget> hosted = tolvi::hosted_call(
      std::vector<std::string>(argv + 1, argv + argc), std::getenv(kHostWindowVariable));
  // The host ends a show with SIGTERM at any moment, start-up included.
  if (hosted) tolvi::end_quietly_on_termination();
  tolvi::x11::X11StartupHost host;
  tolvi::gtk::IsolatedLoader pictures;
  const tolvi::Services services{tolvi::posix_file_system(),
                                 tolvi::posix_settings_storage(),
                                 tolvi::posix_settings_location(),
                                 tolvi::iconv_text_encoding(),
                                 pictures,
                                 tolvi::system_clock()};
  tolvi::Settings settings;
  tolvi::Random random(services.clock);
  if (hosted) return tolvi::Main_Hosted(*hosted, settings, host, services, random);
  if (!host.instance_test_possible()) return 1;
  return tolvi::Main(text, settings, host, services, random);
}
