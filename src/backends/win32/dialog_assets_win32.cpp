/*
 * Turns built-in picture assets into surfaces and mouse cursors for the settings dialog. A picture
 * cursor is built from a colour DIB and a one-bit mask, both needed only until the cursor exists.
 * The dialog's cursor set mixes cursors made here with shared system ones, and
 * destroy_dialog_cursors has to tell them apart.
 */
#include "backends/win32/dialog_assets_win32.h"

#include <vector>

#include "backends/win32/dib_section.h"
#include "backends/win32/imaging_decoder.h"

#include "platform/assets.h"
#include "settings_dialog/form_layout.h"
#include "settings_dialog/skin.h"

namespace tolvi::win32 {

namespace {

constexpr uint32_t kOpaqueFrom = 128;  // the mask treats this opacity and more as opaque

// A 32-bit top-down DIB section holding `picture`'s pixels as they are.
HBITMAP dib_from(const Surface& picture) {
  const BITMAPINFO info = top_down_info(picture.width(), picture.height());
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return bitmap;
  const std::span<const Pixel> pixels = picture.pixels();
  std::copy(pixels.begin(), pixels.end(), static_cast<Pixel*>(bits));
  return bitmap;
}

// The monochrome mask: a set bit where the picture is transparent.
HBITMAP mask_from(const Surface& picture) {
  // A width of 17 gives (17 + 15) / 16 = 2 words, so 4 bytes a row, the padding CreateBitmap
  // expects.
  const int row_bytes = ((picture.width() + 15) / 16) * 2;  // rows of whole 16-bit words
  std::vector<BYTE> bits(static_cast<std::size_t>(row_bytes) * picture.height(), 0);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if ((picture.at(x, y) >> 24) >= kOpaqueFrom) continue;
      // The leftmost pixel is the highest bit: x = 10 falls in byte 1 as 0x80 >> 2 = 0x20.
      bits[static_cast<std::size_t>(y) * row_bytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
  return CreateBitmap(picture.width(), picture.height(), 1, 1, bits.data());
}

}  // namespace

HCURSOR cursor_from_picture(const Surface& picture, int hot_x, int hot_y) {
  if (picture.width() <= 0 || picture.height() <= 0) return nullptr;
  ICONINFO info{};
  // FALSE asks for a cursor; for an icon the system would ignore the hot spot.
  info.fIcon = FALSE;
  info.xHotspot = static_cast<DWORD>(hot_x);
  info.yHotspot = static_cast<DWORD>(hot_y);
  info.hbmMask = mask_from(picture);
  info.hbmColor = dib_from(picture);
  HICON made = info.hbmMask && info.hbmColor ? CreateIconIndirect(&info) : nullptr;
  // CreateIconIndirect copies both bitmaps, so these are deleted whether or not it succeeded, and
  // also when only one of them could be made.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return made;
}

Surface asset_with_alpha(const char* name) {
  return decode_bytes(asset(name));
}

Surface asset_opaque(const char* name) {
  Surface picture = asset_with_alpha(name);
  drop_alpha(picture);
  return picture;
}

StatePictures state_pictures() {
  return {asset_with_alpha(kOffAsset), asset_with_alpha(kOnYAsset), asset_with_alpha(kOnBAsset)};
}

DialogCursors load_dialog_cursors() {
  DialogCursors c;
  c.dialog = cursor_from_picture(asset_with_alpha(kDialogPointerAsset), kDialogPointerHotX,
                                 kDialogPointerHotY);
  c.link =
      cursor_from_picture(asset_with_alpha(kLinkPointerAsset), kLinkPointerHotX, kLinkPointerHotY);
  c.wait = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT));
  c.arrow = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  return c;
}

// The wait and arrow cursors come from LoadCursorW and are shared by the system, so they are only
// forgotten, not destroyed. Clearing the struct lets a second call find nothing to destroy.
void destroy_dialog_cursors(DialogCursors& cursors) {
  if (cursors.dialog) DestroyCursor(cursors.dialog);
  if (cursors.link) DestroyCursor(cursors.link);
  cursors = {};
}

}  // namespace tolvi::win32
