// One connection to a Wayland compositor: the globals the saver binds and the
// outputs, followed as they come and go.
//
// Supports:
//  - wl_compositor (v4 for buffer damage), wl_shm, wp_viewporter,
//    zwlr_layer_shell_v1, zwlr_screencopy_manager_v1, xdg_wm_base and every wl_seat;
//  - each output's mode size in pixels, its scale and its name, and where the
//    compositor offers zxdg_output_manager_v1 its place and size in the layout,
//    told to the owner once the compositor has sent all of them (the output's
//    "done"), and its going away;
//  - a protocol error or a lost connection reported on standard error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/wayland/spread_window.h"

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wp_viewporter;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zwlr_screencopy_manager_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace tolvi::wayland {

class WaylandConnection;

struct Output {
  WaylandConnection* owner = nullptr;
  wl_output* proxy = nullptr;
  uint32_t global = 0;  // the registry's name for it
  std::string name;
  int pixel_width = 0;  // of the current mode
  int pixel_height = 0;
  int scale = 1;
  int transform = 0;   // wl_output_transform: 90 and 270 turn the mode's size
  bool ready = false;  // every property sent once
  zxdg_output_v1* xdg_output = nullptr;
  LayoutRect layout;  // in the layout, surface units; 0 x 0 while unknown
};

class WaylandConnection {
 public:
  // Null when no compositor answers (WAYLAND_DISPLAY unset or nothing there).
  static std::unique_ptr<WaylandConnection> open();
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  wl_display* display() const { return display_; }
  wl_compositor* compositor() const { return compositor_; }
  uint32_t compositor_version() const { return compositor_version_; }
  wl_shm* shm() const { return shm_; }
  wp_viewporter* viewporter() const { return viewporter_; }
  zwlr_layer_shell_v1* layer_shell() const { return layer_shell_; }
  zwlr_screencopy_manager_v1* screencopy() const { return screencopy_; }
  xdg_wm_base* wm_base() const { return wm_base_; }
  // The seats offered; each is bound by its user, whose listener then hears the
  // capabilities the compositor sends on binding.
  const std::vector<uint32_t>& seat_globals() const { return seat_globals_; }
  wl_seat* bind_seat(uint32_t global);
  const std::vector<std::unique_ptr<Output>>& outputs() const { return outputs_; }
  // The places in the layout of the outputs whose place is known.
  std::vector<LayoutRect> layout() const;
  Output* output_of(const wl_output* proxy) const;

  // Told of an output once it is ready, and of one about to be destroyed.
  std::function<void(Output&)> on_output_ready;
  std::function<void(Output&)> on_output_removed;
  // Told of a seat offered after start-up.
  std::function<void(uint32_t global)> on_seat_added;

  // Waits for the compositor to have handled every request so far; false when
  // the connection failed.
  bool roundtrip();
  // Sends what is buffered; false when the connection failed.
  bool flush();
  // Writes why the connection failed to standard error.
  void report_failure() const;

  // Handlers of the registry and the outputs (public for the C listeners).
  void global_added(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  void global_removed(uint32_t name);
  void output_done(Output& output);

 private:
  explicit WaylandConnection(wl_display* display) : display_(display) {}
  void bind_output(uint32_t name, uint32_t version);
  void follow_layout(Output& output);

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  uint32_t compositor_version_ = 0;
  wl_shm* shm_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  zwlr_layer_shell_v1* layer_shell_ = nullptr;
  zwlr_screencopy_manager_v1* screencopy_ = nullptr;
  xdg_wm_base* wm_base_ = nullptr;
  zxdg_output_manager_v1* output_manager_ = nullptr;
  std::vector<uint32_t> seat_globals_;
  std::vector<uint32_t> seat_versions_;
  std::vector<std::unique_ptr<Output>> outputs_;
  bool started_ = false;  // the first round trips are done
};

}  // namespace tolvi::wayland
