// The dialog's skin: the tiled texture of the panels and the 3-D edge.
#pragma once

#include <array>
#include <cstdint>

#include "platform/surface.h"

namespace tolvi {

// The embedded pictures of the dialog.
inline constexpr const char* kTextureAsset = "dialog_texture.bmp";
inline constexpr const char* kOffAsset = "dialog_off.png";
inline constexpr const char* kOnYAsset = "dialog_on_y.png";
inline constexpr const char* kOnBAsset = "dialog_on_b.png";
inline constexpr const char* kIconAsset = "dialog_icon.png";
inline constexpr const char* kDialogPointerAsset = "dialog_pointer.png";
inline constexpr const char* kLinkPointerAsset = "link_pointer.png";

// Covers `box` with `texture`, column by column from the box's own top-left
// corner, each column from the top, one tile beyond the outer size
// (outer_width x outer_height) in each direction; what falls outside is clipped.
void Tile_Back(Surface& box, const Surface& texture, int outer_width, int outer_height);

// A 3-D edge of `edge_type` on all four sides of the box's whole image.
void Draw_Edge(Surface& box, int edge_type);

// The classic system colours of indexes 0 (scroll bar) to 15 (button face),
// 0x00BBGGRR, as the standard desktop scheme sets them.
std::array<int32_t, 16> classic_system_colors();

}  // namespace tolvi
