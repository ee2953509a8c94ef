// The settings dialog's Win32 window: its size and place, the zooms as calls
// to the system (Wine draws no zoom to look at), the colour chooser's record,
// the pointers and pictures from the embedded assets, and the font's family.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "backends/win32/dialog_assets_win32.h"
#include "backends/win32/dialog_font_win32.h"
#include "backends/win32/dialog_host_win32.h"
#include "backends/win32/ole_picture_loader.h"
#include "backends/win32/settings_place.h"
#include "backends/win32/win32_file_system.h"
#include "backends/win32/win32_text_encoding.h"
#include "settings_dialog/settings_dialog.h"

namespace tolvi::win32 {
namespace {

// The rectangles are copied, since the pointers passed to the call need not outlive it.
struct ZoomCall {
  HWND window;
  int flags;
  RECT from, to;
};
// Global because record_zoom is a plain function with no argument through which a fixture could be
// reached.
std::vector<ZoomCall> zoom_calls;

BOOL WINAPI record_zoom(HWND window, int flags, const RECT* from, const RECT* to) {
  zoom_calls.push_back({window, flags, *from, *to});
  return TRUE;
}

// RECT has no equality operator, so the checks compare in this type instead.
ScreenRect screen_rect(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// Members are built in the order declared and destroyed in reverse: settings, pictures, services
// and host must stand above form, which is constructed from them and goes first.
struct DialogWindow : testing::Test {
  Settings settings;
  OlePictureLoader pictures;
  const Services services{win32_file_system(),
                          win32_settings_storage(),
                          win32_settings_location(),
                          win32_text_encoding(),
                          pictures,
                          win32_clock()};
  Win32DialogHost host{nullptr, record_zoom};
  Tolvi_P form{settings, host, services};

  // The recorded calls outlast a test, so they are emptied here, and the host learns of its form
  // before a test loads it.
  void SetUp() override {
    zoom_calls.clear();
    host.attach(&form);
  }
};

TEST_F(DialogWindow, OpensCentredWithItsClientAreaAndZoomsFromWhereThePointerWas) {
  // The pointer must be placed before the form loads, because the place it has then is used for
  // both zooms.
  ASSERT_TRUE(SetCursorPos(700, 500));
  form.Form_Load();
  RECT client{}, frame{};
  GetClientRect(host.window(), &client);
  GetWindowRect(host.window(), &frame);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height. The
  // centring below is of the whole frame, borders and caption included.
  EXPECT_EQ(client.right, 533);
  EXPECT_EQ(client.bottom, 425);
  EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2);
  EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2);
  // The list scrolls sideways 300 pixels beyond its own width.
  HWND list = FindWindowExW(host.window(), nullptr, L"LISTBOX", nullptr);
  EXPECT_EQ(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0), 169 + 300);

  ASSERT_EQ(zoom_calls.size(), 1u);
  EXPECT_EQ(zoom_calls[0].window, host.window());
  EXPECT_EQ(zoom_calls[0].flags, IDANI_CAPTION);
  // The opening zoom grows from an empty rectangle, a single point at the pointer, to the window's
  // frame.
  EXPECT_EQ(screen_rect(zoom_calls[0].from), (ScreenRect{700, 500, 700, 500}));
  EXPECT_EQ(screen_rect(zoom_calls[0].to), screen_rect(frame));

  // Closing shrinks back to where the pointer was at opening, not where it is now.
  ASSERT_TRUE(SetCursorPos(20, 30));
  form.close_box();
  ASSERT_EQ(zoom_calls.size(), 2u);
  EXPECT_EQ(zoom_calls[1].flags, IDANI_CAPTION);
  EXPECT_EQ(screen_rect(zoom_calls[1].from), screen_rect(frame));
  EXPECT_EQ(screen_rect(zoom_calls[1].to), (ScreenRect{700, 500, 700, 500}));
  // This holds whether closing hides the window or destroys it, as a handle that is no longer a
  // window is not visible either.
  EXPECT_FALSE(IsWindowVisible(host.window()));
}

TEST_F(DialogWindow, TheChooserOffersTheSystemColoursAndCannotDefineNewOnes) {
  COLORREF slots[16] = {};
  const CHOOSECOLORW record = color_chooser_record(host.window(), GetModuleHandleW(nullptr), slots);
  // In a 32-bit build the record is nine fields of four bytes, 36 in all; in a 64-bit build the
  // size includes wider pointers and padding.
  EXPECT_EQ(record.lStructSize, sizeof(void*) == 4 ? 36u : sizeof(CHOOSECOLORW));
  // The flags are compared whole, so adding another, such as CC_RGBINIT to start from rgbResult,
  // fails here.
  EXPECT_EQ(record.Flags, static_cast<DWORD>(CC_PREVENTFULLOPEN));
  EXPECT_EQ(record.rgbResult, 0u);
  // The record points at the caller's array rather than holding a copy, so the array must live as
  // long as the chooser uses it.
  EXPECT_EQ(record.lpCustColors, slots);
  EXPECT_EQ(record.hwndOwner, host.window());
  const std::array<int32_t, 16> colors = host.system_colors();
  for (int k = 0; k < 16; ++k) EXPECT_EQ(colors[k], static_cast<int32_t>(GetSysColor(k))) << k;
}

TEST(DialogAssets, PointersAndStatePicturesComeFromTheEmbeddedPictures) {
  DialogCursors cursors = load_dialog_cursors();
  struct Case {
    HCURSOR cursor;
    DWORD hot_x, hot_y;
  };
  for (const Case& c : {Case{cursors.dialog, 12, 1}, Case{cursors.link, 12, 10}}) {
    ICONINFO info{};
    // GetIconInfo makes new bitmaps for the mask and colour, which the caller has to delete; the
    // cursor itself stays with the set until destroy_dialog_cursors.
    ASSERT_TRUE(c.cursor && GetIconInfo(c.cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, c.hot_x);
    EXPECT_EQ(info.yHotspot, c.hot_y);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
  }
  destroy_dialog_cursors(cursors);

  const StatePictures pictures = state_pictures();
  for (const Surface* p : {&pictures.off, &pictures.on_y, &pictures.on_b}) {
    ASSERT_EQ(p->width(), kStateWidth);
    ASSERT_EQ(p->height(), kStateHeight);
    // The top byte of a pixel is its opacity here: 0 in the corner, 255 in the middle.
    EXPECT_EQ(p->at(0, 0) >> 24, 0u) << "a rounded corner lets the panel through";
    EXPECT_EQ(p->at(kStateWidth / 2, kStateHeight / 2) >> 24, 255u);
  }
}

TEST(DialogFont, TheFirstFamilyTheSystemHasIsTaken) {
  const std::vector<std::wstring> families = dialog_font_families();
  // Stops the test before the list is indexed if it is too short.
  ASSERT_GE(families.size(), 4u);
  EXPECT_EQ(families[0], L"ＭＳ Ｐゴシック");
  EXPECT_EQ(families[1], L"MS PGothic");
  // The missing name is passed over, so this needs IPAPGothic installed where the test runs. With
  // no family found, the first name comes back rather than an empty one.
  EXPECT_EQ(first_installed_family({L"No Such Family 1", L"IPAPGothic"}), L"IPAPGothic");
  EXPECT_EQ(first_installed_family({L"No Such Family 1", L"No Such Family 2"}),
            L"No Such Family 1");
}

}  // namespace
}  // namespace tolvi::win32
