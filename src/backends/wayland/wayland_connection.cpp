/*
 * Connects to the compositor, binds the globals the saver uses and keeps a list of outputs up to
 * date. The first round trip in open brings the globals, which global_added binds or records; the
 * second brings the state of the objects just bound. Output events write straight into the Output
 * that is their listener's data, and the done event then reports it. Once open sets started_, new
 * seats and repeated output changes are reported as well. Seats are only recorded here and are
 * bound on request.
 */
#include "backends/wayland/wayland_connection.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <poll.h>

#include <wayland-client.h>

#include "backends/wayland/layer_shell_protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace tolvi::wayland {

namespace {

// The versions asked for: what the saver uses, no more.
constexpr uint32_t kCompositorVersion = 4;  // wl_surface.damage_buffer
constexpr uint32_t kShmVersion = 1;
constexpr uint32_t kViewporterVersion = 1;
constexpr uint32_t kLayerShellVersion = 3;  // destroy; exclusive keyboard exists since 1
constexpr uint32_t kScreencopyVersion = 3;
constexpr uint32_t kWmBaseVersion = 2;
constexpr uint32_t kSeatVersion = 5;    // wl_pointer.frame and below; release requests
constexpr uint32_t kOutputVersion = 4;  // name
constexpr uint32_t kOutputNameSince = 4;
constexpr uint32_t kOutputManagerVersion = 3;  // wl_output.done ends each change

template <class T>
T* bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t wanted) {
  // Binding above the offered version is a protocol error, and binding above the wanted one could
  // bring events the listeners have no handler for. A seat offered at 9 is bound at 5, one offered
  // at 3 stays at 3.
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

void on_global(void* self, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
  static_cast<WaylandConnection*>(self)->global_added(registry, name, interface, version);
}

void on_global_remove(void* self, wl_registry*, uint32_t name) {
  static_cast<WaylandConnection*>(self)->global_removed(name);
}

const wl_registry_listener kRegistryListener = {on_global, on_global_remove};

void on_geometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                 const char*, int32_t transform) {
  static_cast<Output*>(data)->transform = transform;
}

void on_mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  // A compositor may list modes that are not in use; only the current one gives the output's pixel
  // size.
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* output = static_cast<Output*>(data);
  output->pixel_width = width;
  output->pixel_height = height;
}

void on_scale(void* data, wl_output*, int32_t factor) {
  static_cast<Output*>(data)->scale = std::max(1, factor);
}

void on_name(void* data, wl_output*, const char* name) {
  static_cast<Output*>(data)->name = name;
}

void on_description(void*, wl_output*, const char*) {}

// Ends a batch of output events, so the fields are reported together and not half changed.
void on_done(void* data, wl_output*) {
  auto* output = static_cast<Output*>(data);
  output->owner->output_done(*output);
}

const wl_output_listener kOutputListener = {on_geometry, on_mode, on_done,
                                            on_scale,    on_name, on_description};

void on_logical_position(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  auto* output = static_cast<Output*>(data);
  output->layout.x = x;
  output->layout.y = y;
}

void on_logical_size(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  auto* output = static_cast<Output*>(data);
  output->layout.width = width;
  output->layout.height = height;
}

void on_xdg_output_done(void*, zxdg_output_v1*) {}
void on_xdg_output_name(void*, zxdg_output_v1*, const char*) {}
void on_xdg_output_description(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {on_logical_position, on_logical_size,
                                                    on_xdg_output_done, on_xdg_output_name,
                                                    on_xdg_output_description};

// Nulling the pointer makes a second call harmless and lets follow_layout start again.
void forget_layout(Output& output) {
  if (output.xdg_output != nullptr) zxdg_output_v1_destroy(output.xdg_output);
  output.xdg_output = nullptr;
}

void on_ping(void*, xdg_wm_base* base, uint32_t serial) {
  // A client that leaves pings unanswered may be treated as hung.
  xdg_wm_base_pong(base, serial);
}

const xdg_wm_base_listener kWmBaseListener = {on_ping};

}  // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::open() {
  // Null lets libwayland pick the display from the environment.
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return nullptr;
  std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
  connection->registry_ = wl_display_get_registry(display);
  wl_registry_add_listener(connection->registry_, &kRegistryListener, connection.get());
  // The globals, then what the outputs and seats send once bound.
  if (!connection->roundtrip() || !connection->roundtrip()) {
    // Must come before the return, which destroys the connection and with it the error kept in the
    // display.
    connection->report_failure();
    return nullptr;
  }
  connection->started_ = true;
  return connection;
}

WaylandConnection::~WaylandConnection() {
  // These proxies must be destroyed while the display still exists.
  for (const auto& output : outputs_) forget_layout(*output);
  wl_display_disconnect(display_);
}

void WaylandConnection::global_added(wl_registry* registry, uint32_t name, const char* interface,
                                     uint32_t version) {
  // As a string_view the name is compared by its text; a plain char pointer would compare
  // addresses. Interfaces that match no branch are ignored.
  const std::string_view kind = interface;
  if (kind == wl_compositor_interface.name) {
    compositor_version_ = std::min(version, kCompositorVersion);
    compositor_ =
        bind<wl_compositor>(registry, name, &wl_compositor_interface, version, kCompositorVersion);
  } else if (kind == wl_shm_interface.name) {
    shm_ = bind<wl_shm>(registry, name, &wl_shm_interface, version, kShmVersion);
  } else if (kind == wp_viewporter_interface.name) {
    viewporter_ =
        bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, kViewporterVersion);
  } else if (kind == zwlr_layer_shell_v1_interface.name) {
    layer_shell_ = bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface,
                                             version, kLayerShellVersion);
  } else if (kind == zwlr_screencopy_manager_v1_interface.name) {
    screencopy_ = bind<zwlr_screencopy_manager_v1>(
        registry, name, &zwlr_screencopy_manager_v1_interface, version, kScreencopyVersion);
  } else if (kind == xdg_wm_base_interface.name) {
    wm_base_ = bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, kWmBaseVersion);
    xdg_wm_base_add_listener(wm_base_, &kWmBaseListener, this);
  } else if (kind == zxdg_output_manager_v1_interface.name) {
    output_manager_ = bind<zxdg_output_manager_v1>(
        registry, name, &zxdg_output_manager_v1_interface, version, kOutputManagerVersion);
    // Globals come in no fixed order: outputs bound before the manager get their layout object
    // here, later ones in bind_output.
    for (const auto& output : outputs_) follow_layout(*output);
  } else if (kind == wl_seat_interface.name) {
    seat_globals_.push_back(name);
    seat_versions_.push_back(version);
    // Seats found during open are only recorded; one that appears later is also announced, and the
    // callback can pass the name to bind_seat.
    if (started_ && on_seat_added) on_seat_added(name);
  } else if (kind == wl_output_interface.name) {
    bind_output(name, version);
  }
}

void WaylandConnection::bind_output(uint32_t name, uint32_t version) {
  auto output = std::make_unique<Output>();
  output->global = name;
  output->proxy = bind<wl_output>(registry_, name, &wl_output_interface, version, kOutputVersion);
  // The name event does not exist below version 4, so the output gets a made-up name: global 7
  // offered at version 3 becomes "output-7".
  if (std::min(version, kOutputVersion) < kOutputNameSince)
    output->name = "output-" + std::to_string(name);
  output->owner = this;
  // The address given to the listener is that of the heap object, so it holds when the unique_ptr
  // moves into outputs_ and when the list grows.
  wl_output_add_listener(output->proxy, &kOutputListener, output.get());
  follow_layout(*output);
  outputs_.push_back(std::move(output));
}

void WaylandConnection::follow_layout(Output& output) {
  // Does nothing without a manager or when the output is already followed, so both callers can
  // call it without checking.
  if (output_manager_ == nullptr || output.xdg_output != nullptr) return;
  output.xdg_output = zxdg_output_manager_v1_get_xdg_output(output_manager_, output.proxy);
  zxdg_output_v1_add_listener(output.xdg_output, &kXdgOutputListener, &output);
}

// Leaves out outputs whose logical size has not come, so the result is empty when the compositor
// has no output manager and may be shorter than outputs_.
std::vector<LayoutRect> WaylandConnection::layout() const {
  std::vector<LayoutRect> places;
  for (const auto& output : outputs_)
    if (output->layout.width > 0 && output->layout.height > 0) places.push_back(output->layout);
  return places;
}

void WaylandConnection::output_done(Output& output) {
  const bool first = !output.ready;
  output.ready = true;
  // An output's first done event is passed on at any time, repeated ones only after open has
  // finished.
  if (on_output_ready && (first || started_)) on_output_ready(output);
}

void WaylandConnection::global_removed(uint32_t name) {
  const auto found = std::find_if(outputs_.begin(), outputs_.end(),
                                  [&](const auto& o) { return o->global == name; });
  // Only outputs are followed here; the removal of any other global ends at this line.
  if (found == outputs_.end()) return;
  // Called while the Output and its proxy still exist, so that the receiver can let go of them;
  // the erase below frees the Output.
  if (on_output_removed) on_output_removed(**found);
  forget_layout(**found);
  // wl_output.release exists from version 3 on. Below that the proxy can only be destroyed on the
  // client's side.
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>((*found)->proxy)) >= 3)
    wl_output_release((*found)->proxy);
  else
    wl_output_destroy((*found)->proxy);
  outputs_.erase(found);
}

// Makes a new proxy at each call, at the version recorded when the seat was announced. An unknown
// name gives null, which SeatInput::add_seat ignores.
wl_seat* WaylandConnection::bind_seat(uint32_t global) {
  for (std::size_t i = 0; i < seat_globals_.size(); ++i) {
    if (seat_globals_[i] == global)
      return bind<wl_seat>(registry_, global, &wl_seat_interface, seat_versions_[i], kSeatVersion);
  }
  return nullptr;
}

Output* WaylandConnection::output_of(const wl_output* proxy) const {
  for (const auto& output : outputs_)
    if (output->proxy == proxy) return output.get();
  return nullptr;
}

// Blocks until the compositor has handled the requests sent so far, and dispatches events
// meanwhile, so listeners and callbacks may run inside this call.
bool WaylandConnection::roundtrip() {
  return wl_display_roundtrip(display_) >= 0;
}

bool WaylandConnection::flush() {
  while (wl_display_flush(display_) < 0) {
    if (errno != EAGAIN) return false;
    // The socket is full: wait until the compositor has read some of it.
    pollfd out{wl_display_get_fd(display_), POLLOUT, 0};
    // Waits without a time limit; a signal only leads to another try. If the compositor hangs up,
    // poll returns too, and the next flush fails with an error other than EAGAIN, which ends the
    // loop.
    if (poll(&out, 1, -1) < 0 && errno != EINTR) return false;
  }
  return true;
}

void WaylandConnection::report_failure() const {
  const int error = wl_display_get_error(display_);
  // EPROTO means the compositor rejected a request; only then do the code, interface and object id
  // say which object it was about. Other values are ordinary system errors.
  if (error == EPROTO) {
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    const uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
    std::fprintf(stderr, "tolvi: Wayland protocol error %u on %s@%u\n", code,
                 interface != nullptr ? interface->name : "?", id);
    return;
  }
  std::fprintf(stderr, "tolvi: the Wayland connection failed: %s\n", std::strerror(error));
}

}  // namespace tolvi::wayland
