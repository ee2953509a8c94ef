// The Linux program: the POSIX, GTK and X11 back ends (x11_backend.h) handed to
// the core's start. No display is opened here: each mode opens the one it needs.
#include <cstdlib>
#include <string>
#include <vector>

#include "backends/gtk/isolated_loader.h"
#include "backends/gtk/picture_decoder.h"
#include "backends/posix/termination.h"
#include "backends/x11/x11_backend.h"
#include "platform/backend_contract.h"
#include "startup/hosted_call.h"
#include "startup/program.h"

namespace {

constexpr const char* kHostWindowVariable = "XSCREENSAVER_WINDOW";

}  // namespace

int main(int argc, char** argv) {
  tolvi::set_default_pixel_storage(tolvi::backend_pixel_storage());
  // The program started again to decode one picture (picture_decoder.h): no display.
  if (tolvi::is_decoder_command(argc, argv)) return tolvi::gtk::run_picture_decoder(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const char* host_window = std::getenv(kHostWindowVariable);
  // The host ends a show with SIGTERM at any moment, start-up included.
  if (tolvi::hosted_call(args, host_window)) tolvi::end_quietly_on_termination();
  tolvi::x11::X11Backend backend;
  return tolvi::Run_Program(args, host_window, backend);
}
