/*
 * Creates the surface as an overlay layer or a fullscreen toplevel, then follows the compositor's
 * events, which the C listeners pass on through their data pointer. The constructor commits
 * without a buffer; a configure is then acked, sets the size and lets commit_background() attach
 * the first buffer. For a toplevel, size and state are held as pending until the xdg_surface
 * configure applies them. After hand_over(), configures and colour changes no longer commit a
 * background, and the viewport carries only a destination size for the new owner's buffer.
 */
#include "backends/wayland/output_cover.h"

#include <algorithm>

#include <wayland-client.h>

#include "backends/wayland/layer_shell_protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace tolvi::wayland {

namespace {

constexpr const char* kNamespace = "tolvi";
constexpr const char* kTitle = "Tolvi_AA";
constexpr const char* kAppId = "tolvi";
constexpr uint32_t kAllEdges =
    ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
// Reaches every edge of the output, bars and panels' zones included.
constexpr int32_t kNoExclusiveZone = -1;
// wl_output_transform values with this bit set turn the output by 90 or 270 degrees.
constexpr int kTurnedBit = 1;

OutputCover* cover_of(void* data) {
  return static_cast<OutputCover*>(data);
}

void on_layer_configure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width,
                        uint32_t height) {
  cover_of(data)->configure(serial, static_cast<int>(width), static_cast<int>(height));
}

void on_layer_closed(void* data, zwlr_layer_surface_v1*) {
  cover_of(data)->closed();
}

const zwlr_layer_surface_v1_listener kLayerListener = {on_layer_configure, on_layer_closed};

void on_xdg_configure(void* data, xdg_surface*, uint32_t serial) {
  cover_of(data)->xdg_configure(serial);
}

const xdg_surface_listener kXdgSurfaceListener = {on_xdg_configure};

// The states come as an array of uint32_t whose size is in bytes: a size of 8 means two states.
bool has_state(const wl_array* states, uint32_t wanted) {
  if (states == nullptr) return false;
  const auto* state = static_cast<const uint32_t*>(states->data);
  const std::size_t count = states->size / sizeof(uint32_t);
  return std::find(state, state + count, wanted) != state + count;
}

void on_toplevel_configure(void* data, xdg_toplevel*, int32_t width, int32_t height,
                           wl_array* states) {
  cover_of(data)->toplevel_state(width, height, has_state(states, XDG_TOPLEVEL_STATE_ACTIVATED));
}

void on_toplevel_close(void* data, xdg_toplevel*) {
  cover_of(data)->closed();
}

// The null entries stand for configure_bounds (since version 4) and wm_capabilities (since version
// 5). libwayland aborts on an event whose handler is null, so this listener relies on xdg_wm_base
// being bound below version 4.
const xdg_toplevel_listener kToplevelListener = {on_toplevel_configure, on_toplevel_close, nullptr,
                                                 nullptr};

void on_enter(void* data, wl_surface*, wl_output* output) {
  cover_of(data)->entered(output);
}

void on_leave(void*, wl_surface*, wl_output*) {}

const wl_surface_listener kSurfaceListener = {on_enter, on_leave};

}  // namespace

// The listeners keep `this` as their data, so the object must stay at one address for as long as
// its proxies live.
OutputCover::OutputCover(WaylandConnection& connection, Output* output, Pixel background)
    : connection_(connection), output_(output), background_(background) {
  surface_ = wl_compositor_create_surface(connection.compositor());
  wl_surface_add_listener(surface_, &kSurfaceListener, this);
  // A surface may have only one viewport, so this one serves the background first and the show's
  // buffers after hand_over().
  if (connection.viewporter() != nullptr)
    viewport_ = wp_viewporter_get_viewport(connection.viewporter(), surface_);
  if (connection.layer_shell() != nullptr)
    make_layer_surface();
  else
    make_toplevel();
  // The first commit carries no buffer: the compositor answers with a configure.
  wl_surface_commit(surface_);
}

void OutputCover::make_layer_surface() {
  layer_ = zwlr_layer_shell_v1_get_layer_surface(connection_.layer_shell(), surface_,
                                                 output_ != nullptr ? output_->proxy : nullptr,
                                                 ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kNamespace);
  zwlr_layer_surface_v1_add_listener(layer_, &kLayerListener, this);
  zwlr_layer_surface_v1_set_anchor(layer_, kAllEdges);
  // A size of 0 x 0 leaves both dimensions to the compositor. The protocol allows it only with
  // opposite edges anchored, as kAllEdges does.
  zwlr_layer_surface_v1_set_size(layer_, 0, 0);
  zwlr_layer_surface_v1_set_exclusive_zone(layer_, kNoExclusiveZone);
  zwlr_layer_surface_v1_set_keyboard_interactivity(
      layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
}

void OutputCover::make_toplevel() {
  xdg_surface_ = xdg_wm_base_get_xdg_surface(connection_.wm_base(), surface_);
  xdg_surface_add_listener(xdg_surface_, &kXdgSurfaceListener, this);
  toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
  xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
  xdg_toplevel_set_title(toplevel_, kTitle);
  xdg_toplevel_set_app_id(toplevel_, kAppId);
  xdg_toplevel_set_fullscreen(toplevel_, output_ != nullptr ? output_->proxy : nullptr);
}

// The protocol wants the toplevel gone before its xdg_surface, and the role objects gone before
// the wl_surface.
OutputCover::~OutputCover() {
  if (toplevel_ != nullptr) xdg_toplevel_destroy(toplevel_);
  if (xdg_surface_ != nullptr) xdg_surface_destroy(xdg_surface_);
  if (layer_ != nullptr) zwlr_layer_surface_v1_destroy(layer_);
  if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
  wl_surface_destroy(surface_);
}

void OutputCover::configure(uint32_t serial, int width, int height) {
  // Acked before the commit below, so that the commit counts as the answer to this configure.
  zwlr_layer_surface_v1_ack_configure(layer_, serial);
  const bool changed = width != width_ || height != height_;
  width_ = width;
  height_ = height;
  if (!handed_over_) commit_background();
  if (changed && on_resized) on_resized();
}

void OutputCover::xdg_configure(uint32_t serial) {
  xdg_surface_ack_configure(xdg_surface_, serial);
  int width = pending_width_, height = pending_height_;
  // A size of 0 leaves it to us: the output's.
  if ((width <= 0 || height <= 0) && output_ != nullptr) {
    width = output_->pixel_width / scale();
    height = output_->pixel_height / scale();
  }
  // Both comparisons need the old values, so they come before the assignments. The callbacks come
  // last and see the new size and activation.
  const bool changed = width != width_ || height != height_;
  const bool activation_changed = pending_activated_ != activated_;
  width_ = width;
  height_ = height;
  activated_ = pending_activated_;
  if (!handed_over_) commit_background();
  if (changed && on_resized) on_resized();
  if (activation_changed && on_activation) on_activation();
}

void OutputCover::set_background(Pixel color) {
  background_ = color;
  // commit_background() reuses a buffer that fits whatever its colour, so the old one must go for
  // the new colour to show.
  background_buffer_.reset();
  if (!handed_over_) commit_background();
}

// The output's scale changed, or its size: the cover is drawn again to fit.
void OutputCover::commit_background() {
  // Attaching a buffer before the first configure is a protocol error, and without a size there is
  // nothing to cover.
  if (!configured()) return;
  if (viewport_ != nullptr) {
    if (!background_buffer_) background_buffer_ = solid_buffer(connection_.shm(), background_);
    // The source is the centred kSolidInner square, kInset pixels in from each edge of the buffer;
    // the destination below stretches it over the surface, in surface units.
    constexpr int kInset = (kSolidSize - kSolidInner) / 2;
    wp_viewport_set_source(viewport_, wl_fixed_from_int(kInset), wl_fixed_from_int(kInset),
                           wl_fixed_from_int(kSolidInner), wl_fixed_from_int(kSolidInner));
    wp_viewport_set_destination(viewport_, width_, height_);
  } else if (!background_buffer_ || background_buffer_->width() != pixel_width() ||
             background_buffer_->height() != pixel_height()) {
    background_buffer_ = ShmBuffer::create(connection_.shm(), pixel_width(), pixel_height());
    if (background_buffer_) {
      std::fill_n(background_buffer_->pixels(),
                  static_cast<std::size_t>(pixel_width()) * pixel_height(), background_);
      // Without a viewport the buffer's scale gives the surface its size: 1280 units at scale 2
      // take a buffer 2560 pixels wide, which would count as 2560 units at scale 1.
      wl_surface_set_buffer_scale(surface_, scale());
    }
  }
  // When no buffer could be made nothing is committed, and `mapped_` stays as it was.
  if (!background_buffer_) return;
  wl_surface_attach(surface_, background_buffer_->buffer(), 0, 0);
  // This request takes surface units, not buffer pixels, hence the unscaled size.
  wl_surface_damage(surface_, 0, 0, width_, height_);
  wl_surface_commit(surface_);
  mapped_ = true;
}

int OutputCover::mode_width() const {
  if (output_ == nullptr) return 0;
  // The mode is given as the unturned output has it: a 1920 x 1080 mode turned by 90 degrees is
  // 1080 wide here.
  return (output_->transform & kTurnedBit) != 0 ? output_->pixel_height : output_->pixel_width;
}

int OutputCover::mode_height() const {
  if (output_ == nullptr) return 0;
  return (output_->transform & kTurnedBit) != 0 ? output_->pixel_width : output_->pixel_height;
}

bool OutputCover::fractional() const {
  if (viewport_ == nullptr || !configured() || mode_width() <= 0 || mode_height() <= 0)
    return false;
  // A window spread over more than its output is not scaled down to fit it.
  const LayoutRect& own = output_->layout;
  // Skipped while the layout has no width; kLayoutRounding is the excess still taken as covering
  // just this output.
  if (own.width > 0 &&
      (width_ > own.width + kLayoutRounding || height_ > own.height + kLayoutRounding))
    return false;
  // A 2560 x 1440 mode at 1.5 gives a surface about 1707 units wide and a told scale of 2: 3414
  // pixels are not 2560, so the scale is fractional. At a true scale of 2, 1280 units give 2560
  // and it is not.
  return width_ * scale() != mode_width() || height_ * scale() != mode_height();
}

// The show's buffer fills the surface: at an integral scale through the buffer's
// scale, at a fractional one through the viewport.
void OutputCover::hand_over() {
  const bool first = !handed_over_;
  handed_over_ = true;
  if (viewport_ == nullptr) return;
  // For the viewport -1 means unset, so at an integral scale the buffer's own scale decides the
  // size.
  const int width = fractional() ? width_ : -1;
  const int height = fractional() ? height_ : -1;
  // The first call must go through in any case, to clear the background's source rectangle. Later
  // calls, as after a resize, send requests only for a new destination. The requests take effect
  // with the owner's next commit.
  if (!first && width == viewport_width_ && height == viewport_height_) return;
  viewport_width_ = width;
  viewport_height_ = height;
  const wl_fixed_t unset = wl_fixed_from_int(-1);
  wp_viewport_set_source(viewport_, unset, unset, unset, unset);
  wp_viewport_set_destination(viewport_, width, height);
}

void OutputCover::closed() {
  if (on_closed) on_closed();
}

void OutputCover::entered(wl_output* proxy) {
  // Only a cover made without an output takes the one entered, and keeps it from then on. It is
  // set before the callback, which may already ask for the scale.
  if (output_ == nullptr) output_ = connection_.output_of(proxy);
  if (on_entered) on_entered();
}

}  // namespace tolvi::wayland
