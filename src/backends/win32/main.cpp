// The program file tolvi.scr: gathers the services of the Win32 back end and
// hands the command line to the entry procedure.
#include <windows.h>

#include "backends/win32/command_line.h"
#include "backends/win32/isolated_loader.h"
#include "backends/win32/settings_place.h"
#include "backends/win32/startup_host.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_file_system.h"
#include "backends/win32/win32_text_encoding.h"
#include "platform/backend_contract.h"
#include "startup/main_procedure.h"
#include "startup/settings.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace tolvi::win32;
  const std::wstring arguments = argument_tail(GetCommandLineW(), this_program_names());
  if (is_decoder_command(arguments)) ExitProcess(static_cast<UINT>(run_picture_decoder(arguments)));
  tolvi::set_default_pixel_storage(tolvi::backend_pixel_storage());
  const std::string text = narrow(arguments);
  Win32StartupHost host(text);
  IsolatedLoader pictures;
  const tolvi::Services services{win32_file_system(),
                                 win32_settings_storage(),
                                 win32_settings_location(),
                                 win32_text_encoding(),
                                 pictures,
                                 win32_clock()};
  tolvi::Settings settings;
  tolvi::Random random(services.clock);
  const int status = tolvi::Main(text, settings, host, services, random);
  ExitProcess(static_cast<UINT>(status));
}
