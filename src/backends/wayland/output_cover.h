// One surface covering one output: an overlay layer surface anchored to all four
// edges (exclusive zone -1, exclusive keyboard) where the compositor offers the
// layer shell, else a fullscreen xdg_toplevel on that output.
//
// Supports:
//  - the background colour from a 1 x 1 buffer stretched over the output by a
//    viewport (or, without wp_viewporter, a buffer of the output's size);
//  - the surface's size in surface units from the compositor's configure, acked
//    at once, and its size in pixels at the output's scale; at a fractional
//    scale (1.5: the compositor tells 2 and shrinks what it is given) the
//    output's own pixels, its mode, laid over the surface by the viewport;
//  - the output the compositor put it on (a layer surface asked for on no output
//    in particular goes where the compositor chooses, the focused one);
//  - whether a toplevel is the compositor's active window (its "activated"
//    state), which the compositor gives and takes whether or not a keyboard
//    is there;
//  - the compositor's closing it.
#pragma once

#include <functional>
#include <memory>

#include "backends/wayland/shm_buffer.h"
#include "backends/wayland/wayland_connection.h"
#include "platform/surface.h"

struct wl_surface;
struct wp_viewport;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;

namespace tolvi::wayland {

class OutputCover {
 public:
  // On `output`, or where the compositor chooses when it is null (layer shell only).
  OutputCover(WaylandConnection& connection, Output* output, Pixel background);
  ~OutputCover();
  OutputCover(const OutputCover&) = delete;
  OutputCover& operator=(const OutputCover&) = delete;

  wl_surface* surface() const { return surface_; }
  // The output asked for, else the one the surface entered (null before that).
  Output* output() const { return output_; }
  bool configured() const { return width_ > 0 && height_ > 0; }
  bool mapped() const { return mapped_; }
  int width() const { return width_; }  // surface units
  int height() const { return height_; }
  // A toplevel the compositor made its active window (never for a layer surface).
  bool activated() const { return activated_; }
  int scale() const { return output_ != nullptr ? output_->scale : 1; }
  // The surface's pixels: its units at the output's scale, or at a fractional
  // scale the output's mode (its buffer then has scale 1 and the viewport).
  int pixel_width() const { return fractional() ? mode_width() : width_ * scale(); }
  int pixel_height() const { return fractional() ? mode_height() : height_ * scale(); }
  int buffer_scale() const { return fractional() ? 1 : scale(); }

  // Shows the background colour (and maps the surface once configured).
  void set_background(Pixel color);
  // Draws the background again (the output's scale changed).
  void commit_background();
  // Another owner draws the surface from now on (the show's presenter): the
  // viewport is let go and no background is committed any more.
  void hand_over();

  // The size changed (a configure, or the output's scale).
  std::function<void()> on_resized;
  std::function<void()> on_closed;
  std::function<void()> on_entered;
  // The toplevel became the active window, or stopped being it.
  std::function<void()> on_activation;

  // Handlers (public for the C listeners).
  void configure(uint32_t serial, int width, int height);
  void toplevel_state(int width, int height, bool activated) {
    pending_width_ = width;
    pending_height_ = height;
    pending_activated_ = activated;
  }
  void xdg_configure(uint32_t serial);
  void closed();
  void entered(wl_output* output);

 private:
  void make_layer_surface();
  void make_toplevel();
  // The output's current mode as the output is turned (0 while unknown).
  int mode_width() const;
  int mode_height() const;
  // The surface covers the output, whose pixels its units times the scale miss.
  bool fractional() const;

  WaylandConnection& connection_;
  Output* output_;
  wl_surface* surface_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  xdg_surface* xdg_surface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  std::unique_ptr<ShmBuffer> background_buffer_;
  Pixel background_;
  int width_ = 0;
  int height_ = 0;
  int pending_width_ = 0;
  int pending_height_ = 0;
  bool pending_activated_ = false;
  bool activated_ = false;
  bool mapped_ = false;
  bool handed_over_ = false;
  int viewport_width_ = 0;  // the destination given to the show's viewport, -1 for none
  int viewport_height_ = 0;
};

}  // namespace tolvi::wayland
