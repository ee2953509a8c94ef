// A decoder that misbehaves as TOLVI_FAKE_DECODER says, for the decoder-process
// tests: "crash" faults, "hang" never ends, "silent" ends with success and hands
// nothing back, "wrong-fit" hands back a picture of another size than asked,
// "overrun" declares more pixels than the mapping holds; anything else decodes a
// 3 x 2 picture (its top-left pixel 0x123456) as the real decoder would.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "backends/win32/command_line.h"
#include "backends/win32/decoder_process.h"
#include "platform/picture_handback.h"

namespace {

using namespace tolvi;

bool fake_picture(const std::string&, Surface& out) {
  out = Surface(3, 2, 0x00808080);
  out.set(0, 0, 0x00123456);
  return true;
}

// Writes `header` (and nothing else) at the mapping's start.
int hand_back_header(const std::wstring& arguments, HandbackHeader header) {
  const auto args = win32::parse_decoder_args(arguments);
  if (!args) return 1;
  void* view = MapViewOfFile(args->mapping, FILE_MAP_WRITE, 0, 0, sizeof header);
  if (view == nullptr) return 1;
  std::memcpy(view, &header, sizeof header);
  UnmapViewOfFile(view);
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring arguments = win32::argument_tail(GetCommandLineW());
  const char* mode_text = std::getenv("TOLVI_FAKE_DECODER");
  const std::string mode = mode_text ? mode_text : "";
  if (mode == "crash") {
    return win32::decoder_main(arguments, [](const std::string&, Surface&) {
      volatile int* nowhere = nullptr;
      return *nowhere == 0;
    });
  }
  if (mode == "hang") Sleep(INFINITE);
  if (mode == "silent") return 0;
  if (mode == "wrong-fit")
    return hand_back_header(arguments, {HandbackHeader::kMagic, 3, 2, 3, 2, 0, 0});
  return win32::decoder_main(arguments, fake_picture);
}
