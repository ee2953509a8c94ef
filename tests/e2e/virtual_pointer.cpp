/*
 * Drives a virtual mouse over a Wayland connection of its own. The constructor connects, collects
 * the seat and the pointer manager from the registry and creates the device; if a step fails, the
 * device stays null and moves and presses do nothing. Each event advances a shared clock, then is
 * closed with a frame and a roundtrip, so the compositor has handled it before the call returns.
 */
#include "virtual_pointer.h"

#include <wayland-client.h>

#include <cstring>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace tolvi::e2e {

namespace {

constexpr unsigned kLeftButton = 0x110;  // BTN_LEFT
constexpr unsigned kStepMs = 10;         // time stamps between events

}  // namespace

struct VirtualPointer::Connection {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* manager = nullptr;
  zwlr_virtual_pointer_v1* pointer = nullptr;

  static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t) {
    auto* self = static_cast<Connection*>(data);
    // The first seat announced is kept; later ones are ignored.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat == nullptr) {
      self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
      self->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
          wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
  }
  static void global_remove(void*, wl_registry*, uint32_t) {}

  ~Connection() {
    if (pointer) zwlr_virtual_pointer_v1_destroy(pointer);
    if (manager) zwlr_virtual_pointer_manager_v1_destroy(manager);
    if (seat) wl_seat_destroy(seat);
    if (registry) wl_registry_destroy(registry);
    if (display) {
      // The destroy requests above are only queued; the roundtrip sends them and waits, so the
      // device is gone before the connection closes.
      wl_display_roundtrip(display);
      wl_display_disconnect(display);
    }
  }
};

VirtualPointer::VirtualPointer(const std::string& runtime_dir, const std::string& wayland_display,
                               int width, int height)
    : connection_(std::make_unique<Connection>()), width_(width), height_(height) {
  const std::string socket = runtime_dir + "/" + wayland_display;
  connection_->display = wl_display_connect(socket.c_str());
  if (connection_->display == nullptr) return;
  // Static because libwayland keeps the pointer to the listener, not a copy.
  static const wl_registry_listener listener{Connection::global, Connection::global_remove};
  connection_->registry = wl_display_get_registry(connection_->display);
  wl_registry_add_listener(connection_->registry, &listener, connection_.get());
  // Runs global() for the globals there are now; manager and seat are null until this returns.
  wl_display_roundtrip(connection_->display);
  if (connection_->manager == nullptr) return;
  connection_->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(
      connection_->manager, connection_->seat);
  wl_display_roundtrip(connection_->display);
}

// Defined here, where Connection is complete, as unique_ptr needs to delete it.
VirtualPointer::~VirtualPointer() = default;

bool VirtualPointer::ok() const {
  return connection_->pointer != nullptr;
}

void VirtualPointer::flush() {
  zwlr_virtual_pointer_v1_frame(connection_->pointer);
  wl_display_roundtrip(connection_->display);
}

void VirtualPointer::move(int x, int y) {
  if (!ok()) return;
  time_ms_ += kStepMs;
  // The position goes out as a fraction of the layout: x 320 of width 1280 is a quarter across.
  // Coordinates must not be negative, since the cast would wrap them.
  zwlr_virtual_pointer_v1_motion_absolute(connection_->pointer, time_ms_, static_cast<uint32_t>(x),
                                          static_cast<uint32_t>(y), static_cast<uint32_t>(width_),
                                          static_cast<uint32_t>(height_));
  flush();
}

void VirtualPointer::button(unsigned code, bool press) {
  if (!ok()) return;
  time_ms_ += kStepMs;
  zwlr_virtual_pointer_v1_button(
      connection_->pointer, time_ms_, code,
      press ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  flush();
}

// Three events 10 ms apart: from time 0, the motion is stamped 10, the press 20 and the release
// 30.
void VirtualPointer::click(int x, int y) {
  move(x, y);
  button(kLeftButton, true);
  button(kLeftButton, false);
}

}  // namespace tolvi::e2e
