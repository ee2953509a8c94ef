/*
 * Holds the form as one constant table and derives rectangles in the window's client area from it.
 * A row's place is relative to its container, so outer_rect and client_rect call each other up the
 * chain of containers until they reach Pic_C, which contains itself. caption_rect then narrows a
 * button to the strip that its caption takes.
 */
#include "settings_dialog/form_layout.h"

#include <array>

namespace tolvi {

namespace {

using enum ControlId;
using enum ControlKind;

// Left and top count from the inside of the container's border, while width and height include the
// control's own border. The order of rows matters beyond the lookup by id: the hit test walks them
// backwards, so moving a row can change which of two overlapping controls takes the mouse.
constexpr std::array<Control, kControlCount> kForm = {{
    {Pic_C, "Pic_C", kPanel, Pic_C, 0, 0, 533, 425, ""},
    {Pic_1_0, "Pic_1(0)", kPanel, Pic_C, 12, 12, 177, 233, ""},
    {Pic_1_1, "Pic_1(1)", kPanel, Pic_C, 200, 12, 313, 341, ""},
    {Pic_1_2, "Pic_1(2)", kPanel, Pic_C, 12, 256, 177, 97, ""},

    {lbl_13, "lbl(13)", kCaption, Pic_1_0, 8, 8, 108, 13, "・ 画像ﾁｪﾝｼﾞの順序"},
    {lbl_Rdm_Seq_0, "lbl_Rdm_Seq(0)", kChoiceButton, Pic_1_0, 20, 28, 100, 20, "ｼｰｹﾝｼｬﾙ", 0,
     "Img_Rdm_Seq(0)", 0},
    {lbl_Rdm_Seq_1, "lbl_Rdm_Seq(1)", kChoiceButton, Pic_1_0, 20, 56, 100, 20, "ﾗﾝﾀﾞﾑ", 0,
     "Img_Rdm_Seq(1)", 1},
    {lbl_10, "lbl(10)", kCaption, Pic_1_0, 8, 92, 103, 13, "・ 処理画像のｻｲｽﾞ"},
    {lbl_Size_0, "lbl_Size(0)", kChoiceButton, Pic_1_0, 20, 112, 100, 20, "640 * 480", 0,
     "Img_Size(0)", 0},
    {lbl_Size_1, "lbl_Size(1)", kChoiceButton, Pic_1_0, 20, 140, 100, 20, "800 * 600", 0,
     "Img_Size(1)", 1},
    {lbl_Size_2, "lbl_Size(2)", kChoiceButton, Pic_1_0, 20, 168, 100, 20, "ｵﾘｼﾞﾅﾙ", 0,
     "Img_Size(2)", 2},
    {lbl_Size_3, "lbl_Size(3)", kChoiceButton, Pic_1_0, 20, 196, 100, 20, "ﾌﾙｽｸﾘｰﾝ", 0,
     "Img_Size(3)", 3},

    {lbl_12, "lbl(12)", kCaption, Pic_1_1, 12, 8, 93, 13, "・ 画像のﾌｧｲﾙ名"},
    {List_1, "List_1", kList, Pic_1_1, 12, 28, 169, 238, ""},
    {lbl_6, "lbl(6)", kCaption, Pic_1_1, 192, 8, 92, 13, "・ 画像のﾌﾟﾚﾋﾞｭｰ"},
    {Pic_K, "Pic_K", kPicture, Pic_1_1, 192, 28, 100, 100, ""},
    {lbl_PreSize, "lbl_PreSize", kCaption, Pic_1_1, 192, 136, 101, 13, "Size : 9999 * 999"},
    {lbl_11, "lbl(11)", kCaption, Pic_1_1, 192, 156, 76, 13, "・ 画像の種類"},
    {lbl_Kind_0, "lbl_Kind(0)", kToggleButton, Pic_1_1, 216, 176, 53, 20, "*.bmp", 0, "Img_Kind(0)",
     0},
    {lbl_Kind_1, "lbl_Kind(1)", kToggleButton, Pic_1_1, 216, 200, 53, 20, "*.gif", 0, "Img_Kind(1)",
     1},
    {lbl_Kind_2, "lbl_Kind(2)", kToggleButton, Pic_1_1, 216, 224, 53, 20, "*.jpg", 0, "Img_Kind(2)",
     2},
    {lbl_Kind_3, "lbl_Kind(3)", kToggleButton, Pic_1_1, 216, 248, 53, 20, "*.wmf", 0, "Img_Kind(3)",
     3},
    {lbl_Folder, "lbl_Folder", kPushButton, Pic_1_1, 12, 280, 129, 20, "ﾌｫﾙﾀﾞで指定...", 0,
     "Img_Folder"},
    {lbl_Kei, "lbl_Kei", kValueBox, Pic_1_1, 148, 284, 33, 17, "", kRightAligned},
    {lbl_8, "lbl(8)", kCaption, Pic_1_1, 184, 288, 17, 13, "枚"},
    {lbl_Clear, "lbl_Clear", kPushButton, Pic_1_1, 216, 280, 53, 20, "ｸﾘｱ", 0, "Img_Clear"},
    {Folder_Path, "Folder_Path", kValueBox, Pic_1_1, 12, 308, 281, 17, ""},

    {lbl_Color_B, "lbl_Color_B", kPushButton, Pic_1_2, 20, 12, 100, 20, "背景色", 0, "Img_Color"},
    {lbl_Color, "lbl_Color", kSwatch, Pic_1_2, 128, 8, 37, 25, ""},
    {lbl_14, "lbl(14)", kCaption, Pic_1_2, 8, 44, 104, 13, "・ ﾁｪﾝｼﾞのｲﾝﾀｰﾊﾞﾙ"},
    {HS, "HS", kScrollBar, Pic_1_2, 20, 64, 89, 17, ""},
    {lbl_Sec, "lbl_Sec", kValueBox, Pic_1_2, 116, 64, 33, 17, "", kRightAligned},
    {lbl_15, "lbl(15)", kCaption, Pic_1_2, 152, 68, 13, 13, "秒"},

    {lbl_OK, "lbl_OK", kPushButton, Pic_C, 200, 364, 153, 20, "設定", 0, "Img_OK"},
    {lbl_Can, "lbl_Can", kPushButton, Pic_C, 360, 364, 153, 20, "ｷｬﾝｾﾙ", 0, "Img_Can"},
    {lbl_URL, "lbl_URL", kLink, Pic_C, 12, 392, 214, 13, TOLVI_HOME_URL, kUnderlined},

    {Pic_F, "Pic_F", kHiddenPicture, Pic_C, 0, 0, 29, 25, ""},
}};

// control() uses the id as an index into the table, so a row out of place would give one control
// another's data. Checking at compile time stops the build instead.
constexpr bool ids_in_order() {
  for (int i = 0; i < kControlCount; ++i) {
    if (static_cast<int>(kForm[i].id) != i) return false;
  }
  return true;
}
static_assert(ids_in_order(), "the form table must list the controls in ControlId order");

}  // namespace

std::span<const Control> form_controls() {
  return kForm;
}

const Control& control(ControlId id) {
  return kForm[static_cast<std::size_t>(id)];
}

// Width of the border on each side, so a control loses twice this in both directions: List_1, 169
// x 238 outside, has 165 x 234 inside. Pic_K has no border, and its image gets the full 100 x 100.
int border_width(ControlKind kind) {
  switch (kind) {
    case kPanel:
    case kList:
      return 2;
    case kValueBox:
    case kSwatch:
      return 1;
    default:
      return 0;
  }
}

bool is_button(ControlKind kind) {
  return kind == kPushButton || kind == kChoiceButton || kind == kToggleButton;
}

Rect outer_rect(ControlId id) {
  const Control& c = control(id);
  Rect r{c.left, c.top, c.width, c.height};
  // Ends the recursion. A row that named itself as container by mistake would be placed as if its
  // numbers were already client coordinates, and a longer loop of containers would never end.
  if (c.container == id) return r;
  // For lbl_Rdm_Seq_0 at (20, 28): Pic_C's inside starts at (2, 2), Pic_1_0 at (12, 12) in it has
  // its inside at (16, 16), and the button lands at (36, 44).
  const Rect base = client_rect(c.container);
  r.left += base.left;
  r.top += base.top;
  return r;
}

Rect client_rect(ControlId id) {
  const Rect r = outer_rect(id);
  const int b = border_width(control(id).kind);
  return {r.left + b, r.top + b, r.width - 2 * b, r.height - 2 * b};
}

Rect caption_rect(ControlId id) {
  Rect r = outer_rect(id);
  // Other kinds keep their outer rectangle; for a button the left edge and width stay and just the
  // vertical extent changes.
  if (!is_button(control(id).kind)) return r;
  r.top += kButtonCaptionOffset;
  r.height = kButtonCaptionHeight;
  return r;
}

}  // namespace tolvi
