// The keyboards and pointers of every seat, taken and let go as the seat's
// capabilities change (a seat may have none when the show maps, and a device may
// appear later).
//
// Supports: any key press and any button press told to the owner, pointer motion
// and wheels ignored; a keyboard that appears during the show with a key already
// down (a virtual one typing at once, pressed before its entry reached us)
// counts that key, while keys held on a keyboard the show started with (the
// key that started it) do not; the pointer hidden over every surface of ours while asked;
// where the keyboard focus goes among surfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_surface;

namespace tolvi::wayland {

class SeatInput {
 public:
  SeatInput() = default;
  ~SeatInput();
  SeatInput(const SeatInput&) = delete;
  SeatInput& operator=(const SeatInput&) = delete;

  // `late`: offered after the show started, so every device on it is new.
  void add_seat(wl_seat* seat, bool late);
  // Whether the pointer is hidden over our surfaces (from its next entry on).
  void set_pointer_hidden(bool hidden);

  std::function<void()> on_key;
  std::function<void()> on_button;
  // The keyboard focus entered or left one of our surfaces.
  std::function<void(wl_surface*)> on_focus_in;
  std::function<void(wl_surface*)> on_focus_out;

  struct Seat {
    SeatInput* owner = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    bool told = false;          // the first capabilities came (the devices at start)
    bool late = false;          // devices from now on appeared during the show
    bool new_keyboard = false;  // its keyboard appeared during the show, not entered yet
    wl_surface* pointer_surface = nullptr;  // the pointer is over it
    uint32_t pointer_serial = 0;            // of its entry
  };
  // Handlers (public for the C listeners).
  void capabilities(Seat& seat, uint32_t capabilities);
  void pointer_entered(Seat& seat, uint32_t serial, wl_surface* surface);
  void keyboard_entered(Seat& seat, wl_surface* surface, bool keys_down);

 private:
  std::vector<std::unique_ptr<Seat>> seats_;
  bool pointer_hidden_ = false;
};

}  // namespace tolvi::wayland
