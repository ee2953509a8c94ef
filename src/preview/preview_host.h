// What the preview needs of the window system (platform/backend_contract.h): the
// host's pane, its layout units, the sample's decoding, and the child window.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/surface.h"
#include "preview/preview_geometry.h"

namespace tolvi {

class PreviewHost {
 public:
  virtual ~PreviewHost() = default;
  // The pane named by `handle`, in pixels: its outer rectangle on the screen or
  // its client area, as the platform measures a pane; none when the handle names
  // no pane we may draw in (no window, the root or a virtual root).
  virtual std::optional<HostRect> pane(uint32_t handle) = 0;
  // Layout units (twips) per pixel across and down.
  virtual double units_per_pixel_x() = 0;
  virtual double units_per_pixel_y() = 0;
  // Decodes embedded picture bytes; false leaves `out` unchanged.
  virtual bool decode(std::span<const unsigned char> bytes, Surface& out) = 0;
  // Shows `picture` in a child window of the pane at `place` and runs until the
  // pane goes; the exit status.
  virtual int show(uint32_t handle, const PixelRect& place, const Surface& picture) = 0;
};

}  // namespace tolvi
