// Keys and pointer motion on KWin through its fake-input protocol
// (org_kde_kwin_fake_input), which it offers only to the clients it lets in:
// run as the session's user, in its environment (WAYLAND_DISPLAY).
//
//   tolvi-fake-input key CODE    presses and releases a Linux key code (KEY_A is 30)
//   tolvi-fake-input move X Y    moves the pointer to a place of the output layout
//   tolvi-fake-input hold        keeps its keyboard and pointer on the seat until
//                                it is killed, as a desktop's are from the start
//
// Exit status 0 when the compositor took it, 1 when it offers no fake input, 2
// for a wrong command line.
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fake-input-client-protocol.h"

namespace {

constexpr uint32_t kKeyboardKeyVersion = 4;  // keyboard_key came in version 4
constexpr uint32_t kReleased = 0, kPressed = 1;

struct Globals {
  org_kde_kwin_fake_input* input = nullptr;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0 ||
      version < kKeyboardKeyVersion)
    return;
  globals->input = static_cast<org_kde_kwin_fake_input*>(
      wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, kKeyboardKeyVersion));
}

void global_remove(void*, wl_registry*, uint32_t) {}

bool send(org_kde_kwin_fake_input* input, int argc, char** argv) {
  const std::string command = argv[1];
  if (command == "hold" && argc == 2) return true;
  if (command == "key" && argc == 3) {
    const auto code = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    org_kde_kwin_fake_input_keyboard_key(input, code, kPressed);
    org_kde_kwin_fake_input_keyboard_key(input, code, kReleased);
    return true;
  }
  if (command == "move" && argc == 4) {
    org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_int(std::atoi(argv[2])),
                                                    wl_fixed_from_int(std::atoi(argv[3])));
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: tolvi-fake-input key CODE | move X Y | hold\n", stderr);
    return 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return 1;
  Globals globals;
  static const wl_registry_listener listener{global, global_remove};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &globals);
  wl_display_roundtrip(display);
  if (globals.input == nullptr) return 1;
  org_kde_kwin_fake_input_authenticate(globals.input, "tests", "input of a test");
  if (!send(globals.input, argc, argv)) return 2;
  bool done = wl_display_roundtrip(display) >= 0;
  if (std::strcmp(argv[1], "hold") == 0) {
    while (done) done = wl_display_dispatch(display) >= 0;
  }
  org_kde_kwin_fake_input_destroy(globals.input);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return done ? 0 : 1;
}
