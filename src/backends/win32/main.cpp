// The program file tolvi.scr: the Win32 back end (win32_backend.h) handed the
// command line's tail, as the core's start reads it, or, started again to decode
// one picture (isolated_loader.h), the decoder.
#include <windows.h>

#include "backends/win32/command_line.h"
#include "backends/win32/isolated_loader.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_backend.h"
#include "backends/win32/window_handle.h"
#include "platform/backend_contract.h"
#include "startup/program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace tolvi::win32;
  const std::wstring arguments = argument_tail(GetCommandLineW(), this_program_names());
  if (is_decoder_command(arguments)) ExitProcess(static_cast<UINT>(run_picture_decoder(arguments)));
  tolvi::set_default_pixel_storage(tolvi::backend_pixel_storage());
  const std::string text = narrow(arguments);
  int status = 0;
  {
    // Let go (OLE with it) before the process ends. /c:HWND names the dialog's owner.
    Win32Backend backend(dialog_owner(text));
    status = tolvi::Run_Program({text}, nullptr, backend);
  }
  ExitProcess(static_cast<UINT>(status));
}
