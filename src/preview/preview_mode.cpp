/*
 * Measures the host's pane, derives the preview geometry from it, turns that into a pixel
 * rectangle and has the host show a picture made to that rectangle's size.
 */
#include "preview/preview_mode.h"

#include <optional>

#include "platform/assets.h"
#include "preview/preview_geometry.h"
#include "preview/preview_picture.h"
#include "startup/settings.h"

namespace tolvi {

namespace {

constexpr int kEndStatus = 0;

}  // namespace

int Run_Preview(uint32_t handle, PreviewHost& host) {
  const std::optional<HostRect> pane = host.pane(handle);
  if (!pane) return kEndStatus;
  const double across = host.units_per_pixel_x();
  const double down = host.units_per_pixel_y();
  Settings geometry;
  set_preview_geometry(geometry, *pane, across, down);
  const PixelRect place = preview_placement(geometry, across, down);
  Surface sample;
  // On failure `sample` stays as constructed above, and the picture is still made and shown.
  host.decode(asset(kSampleAsset), sample);
  return host.show(handle, place, preview_picture(sample, place.width(), place.height()));
}

}  // namespace tolvi
