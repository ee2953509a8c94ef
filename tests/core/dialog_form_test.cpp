/*
 * Checks the dialog's control rectangles against its layout table and its skin drawing against
 * small surfaces. The layout cases read rectangles by control id; the skin cases draw on a surface
 * made on the spot and compare single pixels, so no window is needed.
 */
#include <gtest/gtest.h>

#include "settings_dialog/form_layout.h"
#include "settings_dialog/skin.h"

namespace tolvi {
namespace {

TEST(DialogForm, PlacesCountFromTheContainersClientCorner) {
  // Pic_C's sunken border is 2 pixels, and so is each panel's.
  const Rect pic_c = client_rect(ControlId::Pic_C);
  EXPECT_EQ(pic_c.left, 2);
  EXPECT_EQ(pic_c.width, 529);
  const Rect order = outer_rect(ControlId::lbl_Rdm_Seq_0);
  // The offsets add up inwards: border of Pic_C, panel position, panel border, label position, so
  // left is 36 and top is 44.
  EXPECT_EQ(order.left, 2 + 12 + 2 + 20);
  EXPECT_EQ(order.top, 2 + 12 + 2 + 28);
  const Rect caption = caption_rect(ControlId::lbl_Rdm_Seq_0);
  EXPECT_EQ(caption.top, order.top + 4);
  EXPECT_EQ(caption.height, 13);
  EXPECT_EQ(caption.width, 100);
  const Rect ok = outer_rect(ControlId::lbl_OK);
  EXPECT_EQ(ok.left, 202);
  EXPECT_EQ(ok.top, 366);
}

TEST(DialogForm, EveryShownControlLiesInsideItsContainer) {
  for (const Control& c : form_controls()) {
    // A control that is its own container is the root, with nothing around it to lie inside.
    if (c.container == c.id || c.kind == ControlKind::kHiddenPicture) continue;
    const Rect box = client_rect(c.container);
    const Rect r = outer_rect(c.id);
    EXPECT_TRUE(r.left >= box.left && r.top >= box.top &&
                r.left + r.width <= box.left + box.width &&
                r.top + r.height <= box.top + box.height)
        << c.name;
  }
}

TEST(DialogSkin, TileBackLaysTheTextureFromTheBoxCorner) {
  Surface texture(3, 2);
  // The six texels get distinct values, 1 to 3 and 11 to 13, so a shifted or transposed tile
  // cannot match.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) texture.set(x, y, static_cast<Pixel>(10 * y + x + 1));
  // The image is the client area, smaller than the outer size it is tiled for.
  Surface box(8, 5, 0xFFFFFF);
  Tile_Back(box, texture, 10, 7);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(box.at(x, y), texture.at(x % 3, y % 2)) << x << "," << y;
}

TEST(DialogSkin, DrawEdgeRaisesTheWholeImage) {
  Surface box(6, 5, 0x123456);
  // Two one-pixel rings are drawn, light at top left and dark at bottom right; from (2, 2) inwards
  // the image stays untouched.
  Draw_Edge(box, kEdgeRaised);
  EXPECT_EQ(box.at(0, 0), kColor3dLight);
  EXPECT_EQ(box.at(5, 4), kColor3dDarkShadow);
  EXPECT_EQ(box.at(1, 1), kColor3dHighlight);
  EXPECT_EQ(box.at(4, 3), kColor3dShadow);
  EXPECT_EQ(box.at(2, 2), 0x123456u);
}

}  // namespace
}  // namespace tolvi
