// The program file tolvi.scr: hands the command line to the entry procedure.
#include <windows.h>

#include "backends/win32/command_line.h"
#include "backends/win32/settings_place.h"
#include "backends/win32/startup_host.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_file_system.h"
#include "startup/main_procedure.h"
#include "startup/settings.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::string text = tolvi::win32::narrow(tolvi::win32::argument_tail(GetCommandLineW()));
  tolvi::win32::Win32StartupHost host;
  tolvi::Settings settings;
  tolvi::Random random(tolvi::win32::win32_clock());
  const int status = tolvi::Main(text, settings, host, tolvi::win32::win32_file_system(), random,
                                 tolvi::win32::settings_path());
  ExitProcess(static_cast<UINT>(status));
}
