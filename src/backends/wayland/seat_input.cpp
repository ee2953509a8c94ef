/*
 * Binds keyboards and pointers as a seat's capabilities come and go, and turns their events into
 * the owner's callbacks. Each Seat entry is the user data of its seat, keyboard and pointer
 * listeners, so the static handlers get back to it through seat_of and from there to the
 * SeatInput. The capabilities handler decides whether a keyboard is new to the show, and the first
 * keyboard entry uses that mark up. Pointer entries store the surface and serial that hiding the
 * cursor needs later.
 */
#include "backends/wayland/seat_input.h"

#include <unistd.h>

#include <wayland-client.h>

namespace tolvi::wayland {

namespace {

// wl_keyboard.release and wl_pointer.release exist from this version on. Devices inherit their
// seat's version, so checking the seat is enough.
constexpr uint32_t kReleaseSince = 3;

SeatInput::Seat* seat_of(void* data) {
  return static_cast<SeatInput::Seat*>(data);
}

void on_capabilities(void* data, wl_seat*, uint32_t capabilities) {
  SeatInput::Seat* seat = seat_of(data);
  seat->owner->capabilities(*seat, capabilities);
}

void on_seat_name(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {on_capabilities, on_seat_name};

void on_keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) {
  // The descriptor belongs to the client once received, so it would leak with each keymap if it
  // were not closed.
  close(fd);  // any key ends the show: which one it is does not matter
}

void on_key_enter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array* keys) {
  SeatInput::Seat* seat = seat_of(data);
  // The array holds the keys already down at entry; its size is in bytes, so above zero means at
  // least one key.
  seat->owner->keyboard_entered(*seat, surface, keys != nullptr && keys->size > 0);
}

void on_key_leave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
  SeatInput::Seat* seat = seat_of(data);
  if (seat->owner->on_focus_out) seat->owner->on_focus_out(surface);
}

void on_key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t state) {
  SeatInput::Seat* seat = seat_of(data);
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED && seat->owner->on_key) seat->owner->on_key();
}

void on_modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}

void on_repeat_info(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboardListener = {on_keymap, on_key_enter, on_key_leave,
                                                on_key,    on_modifiers, on_repeat_info};

void on_pointer_enter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t,
                      wl_fixed_t) {
  SeatInput::Seat* seat = seat_of(data);
  seat->owner->pointer_entered(*seat, serial, surface);
}

void on_pointer_leave(void* data, wl_pointer*, uint32_t, wl_surface*) {
  // With no surface, set_pointer_hidden skips this seat and does not use the serial of an entry
  // that is over.
  seat_of(data)->pointer_surface = nullptr;
}

void on_motion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}

void on_button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
  SeatInput::Seat* seat = seat_of(data);
  if (state == WL_POINTER_BUTTON_STATE_PRESSED && seat->owner->on_button) seat->owner->on_button();
}

void on_axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void on_frame(void*, wl_pointer*) {}
void on_axis_source(void*, wl_pointer*, uint32_t) {}
void on_axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
void on_axis_discrete(void*, wl_pointer*, uint32_t, int32_t) {}

// The last entry is for an event newer than version 5, the most WaylandConnection::bind_seat asks
// for, so null is never called there.
const wl_pointer_listener kPointerListener = {
    on_pointer_enter, on_pointer_leave, on_motion,    on_button,        on_axis,
    on_frame,         on_axis_source,   on_axis_stop, on_axis_discrete, nullptr};

bool can_release(wl_seat* seat) {
  return wl_proxy_get_version(reinterpret_cast<wl_proxy*>(seat)) >= kReleaseSince;
}

// Takes the pointer by reference and nulls it, so a second call does nothing and capabilities can
// take a new device later.
void let_go(wl_seat* seat, wl_keyboard*& keyboard) {
  if (keyboard == nullptr) return;
  if (can_release(seat))
    wl_keyboard_release(keyboard);
  else
    wl_keyboard_destroy(keyboard);
  keyboard = nullptr;
}

void let_go(wl_seat* seat, wl_pointer*& pointer) {
  if (pointer == nullptr) return;
  if (can_release(seat))
    wl_pointer_release(pointer);
  else
    wl_pointer_destroy(pointer);
  pointer = nullptr;
}

}  // namespace

SeatInput::~SeatInput() {
  for (const auto& seat : seats_) {
    let_go(seat->seat, seat->keyboard);
    let_go(seat->seat, seat->pointer);
  }
}

void SeatInput::add_seat(wl_seat* seat, bool late) {
  if (seat == nullptr) return;
  auto entry = std::make_unique<Seat>();
  entry->owner = this;
  entry->seat = seat;
  entry->late = late;
  // The listener keeps the address of the Seat itself, which stays put when the unique_ptr moves
  // and when seats_ grows.
  wl_seat_add_listener(seat, &kSeatListener, entry.get());
  seats_.push_back(std::move(entry));
}

// Each event carries the full set of capabilities, so a missing bit means that the device is gone.
// The null checks keep a repeated event from binding a second device.
void SeatInput::capabilities(Seat& seat, uint32_t capabilities) {
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (keyboard && seat.keyboard == nullptr) {
    // Must be read before told is set below. If the first event of a seat bound at start offers
    // only a pointer and the second adds a keyboard, told is true by then and the keyboard counts
    // as new.
    seat.new_keyboard = seat.told || seat.late;
    seat.keyboard = wl_seat_get_keyboard(seat.seat);
    wl_keyboard_add_listener(seat.keyboard, &kKeyboardListener, &seat);
  }
  if (!keyboard) let_go(seat.seat, seat.keyboard);
  if (pointer && seat.pointer == nullptr) {
    seat.pointer = wl_seat_get_pointer(seat.seat);
    wl_pointer_add_listener(seat.pointer, &kPointerListener, &seat);
  }
  if (!pointer) {
    let_go(seat.seat, seat.pointer);
    seat.pointer_surface = nullptr;
  }
  seat.told = true;
}

void SeatInput::keyboard_entered(Seat& seat, wl_surface* surface, bool keys_down) {
  // Taken before the mark is cleared, so only the first entry of a new keyboard can count keys
  // already down; a later change of focus with a key held does not.
  const bool pressed_meanwhile = seat.new_keyboard && keys_down;
  seat.new_keyboard = false;
  if (on_focus_in) on_focus_in(surface);
  if (pressed_meanwhile && on_key) on_key();
}

void SeatInput::pointer_entered(Seat& seat, uint32_t serial, wl_surface* surface) {
  seat.pointer_surface = surface;
  seat.pointer_serial = serial;
  // A cursor image does not carry over from one entry to the next, so hiding is repeated at each
  // one, with that entry's serial. A null surface means no cursor.
  if (pointer_hidden_) wl_pointer_set_cursor(seat.pointer, serial, nullptr, 0, 0);
}

void SeatInput::set_pointer_hidden(bool hidden) {
  pointer_hidden_ = hidden;
  // Unhiding sends nothing; it only stops later entries from hiding the cursor.
  if (!hidden) return;
  for (const auto& seat : seats_) {
    if (seat->pointer != nullptr && seat->pointer_surface != nullptr)
      wl_pointer_set_cursor(seat->pointer, seat->pointer_serial, nullptr, 0, 0);
  }
}

}  // namespace tolvi::wayland
