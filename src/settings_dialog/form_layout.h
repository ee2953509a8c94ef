// The settings dialog as a form: every control as data (name, kind, container,
// place, size, caption). The portable handlers address controls by ControlId;
// each back end realises the kinds with its own widgets.
#pragma once

#include <cstdint>
#include <span>

#include "platform/surface.h"

namespace tolvi {

// Every control of the dialog. Indexed arrays of the form (lbl_Size(0..3))
// become numbered ids; a button's id names its caption, which takes the mouse,
// and stands for its background picture (Img_Size(0..3)) as well.
enum class ControlId : int {
  Pic_C,
  Pic_1_0,
  Pic_1_1,
  Pic_1_2,
  // In Pic_1(0): order and size.
  lbl_13,
  lbl_Rdm_Seq_0,
  lbl_Rdm_Seq_1,
  lbl_10,
  lbl_Size_0,
  lbl_Size_1,
  lbl_Size_2,
  lbl_Size_3,
  // In Pic_1(1): list, thumbnail, kinds, folder.
  lbl_12,
  List_1,
  lbl_6,
  Pic_K,
  lbl_PreSize,
  lbl_11,
  lbl_Kind_0,
  lbl_Kind_1,
  lbl_Kind_2,
  lbl_Kind_3,
  lbl_Folder,
  lbl_Kei,
  lbl_8,
  lbl_Clear,
  Folder_Path,
  // In Pic_1(2): colour and interval.
  lbl_Color_B,
  lbl_Color,
  lbl_14,
  HS,
  lbl_Sec,
  lbl_15,
  // Directly in Pic_C.
  lbl_OK,
  lbl_Can,
  lbl_URL,
  // Held, never shown in place: the thumbnail's scratch picture.
  Pic_F,
  kCount
};

inline constexpr int kControlCount = static_cast<int>(ControlId::kCount);

enum class ControlKind {
  kPanel,          // textured picture box with a sunken 2-pixel border
  kCaption,        // transparent text
  kValueBox,       // text on light grey in a sunken single border
  kSwatch,         // a colour in a sunken single border
  kPushButton,     // acts on release
  kChoiceButton,   // one of a group, acts on press
  kToggleButton,   // on or off, acts on press
  kList,           // sorted list box
  kPicture,        // picture box without border (the thumbnail)
  kScrollBar,      // horizontal scroll bar
  kLink,           // underlined caption that opens an address
  kHiddenPicture,  // a picture box that is never shown
};

// Control flags.
inline constexpr unsigned kRightAligned = 1;
inline constexpr unsigned kUnderlined = 2;

struct Control {
  ControlId id;
  const char* name;  // the form's name, e.g. "lbl_Size(2)"
  ControlKind kind;
  ControlId container;           // Pic_C lies in the window's client area; its container is itself
  int left, top, width, height;  // in pixels, from the container's client corner
  const char* caption;           // UTF-8; empty for none
  unsigned flags = 0;
  const char* picture = "";  // a button's background picture, e.g. "Img_Size(2)"
  int index = 0;             // index in its family (order, size, kind)
};

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool contains(int x, int y) const {
    return x >= left && y >= top && x < left + width && y < top + height;
  }
};

// The window.
inline constexpr int kClientWidth = 533;
inline constexpr int kClientHeight = 425;

// Every text of the dialog: the first family the system has, at 9.75 pt (13 px at 96 dpi).
inline constexpr const char* kFontFamilies = "MS PGothic, IPAPGothic, Noto Sans CJK JP";
inline constexpr int kFontPixels = 13;

inline constexpr Pixel kValueBoxColor = rgb(224, 224, 224);
inline constexpr Pixel kScratchColor = rgb(128, 128, 128);
inline constexpr Pixel kSwatchDesignColor = rgb(255, 255, 255);

// A button's caption lies over its picture, this far below the picture's top.
inline constexpr int kButtonCaptionOffset = 4;
inline constexpr int kButtonCaptionHeight = 13;

// The state pictures and the texture.
inline constexpr int kStateWidth = 95;
inline constexpr int kStateHeight = 20;
inline constexpr int kTextureWidth = 540;
inline constexpr int kTextureHeight = 21;

// The interval bar.
inline constexpr int kIntervalMin = 10;
inline constexpr int kIntervalMax = 60;
inline constexpr int kIntervalSmallStep = 1;
inline constexpr int kIntervalLargeStep = 10;
// The list scrolls sideways this far beyond its own width.
inline constexpr int kListExtraExtent = 300;

// The pointers' hot spots.
inline constexpr int kDialogPointerHotX = 12, kDialogPointerHotY = 1;
inline constexpr int kLinkPointerHotX = 12, kLinkPointerHotY = 10;

// The whole form, in ControlId order.
std::span<const Control> form_controls();
const Control& control(ControlId id);

// Width of the border drawn inside a control's outer rectangle.
int border_width(ControlKind kind);

// The control's outer rectangle in the window's client coordinates.
Rect outer_rect(ControlId id);
// The outer rectangle less the border: where the control's own image lies.
Rect client_rect(ControlId id);
// The part of a button that takes the mouse: its caption.
Rect caption_rect(ControlId id);

bool is_button(ControlKind kind);

// The buttons of each family, by index.
inline constexpr ControlId kOrderButtons[2] = {ControlId::lbl_Rdm_Seq_0, ControlId::lbl_Rdm_Seq_1};
inline constexpr ControlId kSizeButtons[4] = {ControlId::lbl_Size_0, ControlId::lbl_Size_1,
                                              ControlId::lbl_Size_2, ControlId::lbl_Size_3};
inline constexpr ControlId kKindButtons[4] = {ControlId::lbl_Kind_0, ControlId::lbl_Kind_1,
                                              ControlId::lbl_Kind_2, ControlId::lbl_Kind_3};
inline constexpr ControlId kPushButtons[5] = {ControlId::lbl_Color_B, ControlId::lbl_Folder,
                                              ControlId::lbl_OK, ControlId::lbl_Can,
                                              ControlId::lbl_Clear};

}  // namespace tolvi
