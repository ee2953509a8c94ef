// The settings dialog of the real program: its window, its skinned panels and
// buttons, the choices pressed through XTEST, and the settings file after OK,
// Cancel and the close box.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdlib>

#include "dialog_pixels.h"
#include "harness.h"
#include "settings_dialog/form_layout.h"

namespace tolvi::e2e {
namespace {

using enum ControlId;
using Pairs = std::vector<std::pair<std::string, std::string>>;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr const char* kCaption = "Tolviの設定";
constexpr const char* kChooserCaption = "色の設定";
constexpr double kWait = 5.0;

class Dialog : public testing::Test {
 protected:
  XServer x{kScreenWidth, kScreenHeight};
  Program tolvi;
  WindowId window = 0;
  int left = 0, top = 0;  // the client area's corner on the screen

  // Starts `tolvi /c` with this settings file and waits until it is drawn.
  void open(const Pairs& pairs) {
    if (!pairs.empty()) tolvi.write_ini(pairs);
    tolvi.start({"/c"}, x.display_name());
    ASSERT_TRUE(x.wait_until([&] { return !x.find_windows(kCaption).empty(); }, kWait))
        << tolvi.stderr_text();
    window = x.find_windows(kCaption).front();
    const auto g = x.geometry(window);
    left = g.x;
    top = g.y;
    // Drawn once the OK button shows its picture.
    ASSERT_TRUE(x.wait_until([&] { return greyish(at_picture(lbl_OK)); }, kWait));
  }
  uint32_t pixel_at(int cx, int cy) { return x.pixel(left + cx, top + cy); }
  uint32_t at_picture(ControlId id) {
    const FormPoint p = picture_point(id);
    return pixel_at(p.x, p.y);
  }
  void point_at(ControlId id) {
    const Rect r = caption_rect(id);
    x.move_pointer(left + r.left + r.width / 2, top + r.top + r.height / 2);
  }
  void click(ControlId id, int button = 1) {
    point_at(id);
    x.click(button);
    pause_ms(60);
  }
  void press_ok() {
    click(lbl_OK);
    EXPECT_EQ(tolvi.wait_for_exit(kWait), 0);
  }
};

TEST_F(Dialog, OpensCentredWithTexturedPanelsAndItsChoicesShown) {
  TempDir pictures;
  for (const char* name : {"harbour.jpg", "autumn.bmp", "a-rather-long-name-for-a-picture.gif"}) {
    pictures.write(name, "x");
  }
  open({{"画像のﾌｫﾙﾀﾞ", pictures.path()},
        {"画像処理方法", "0"},
        {"画像のｻｲｽﾞ", "1"},
        {"背景色", "255"}});
  const auto g = x.geometry(window);
  EXPECT_EQ(g.width, 533);
  EXPECT_EQ(g.height, 425);
  EXPECT_EQ(g.x, (kScreenWidth - 533) / 2);
  EXPECT_EQ(g.y, (kScreenHeight - 425) / 2);

  const Capture shot = x.capture(left, top, 533, 425);
  auto at = [&](int cx, int cy) { return shot.at(left + cx, top + cy); };
  // Sunken borders: shadow outside, dark shadow inside, on Pic_C and a panel.
  EXPECT_EQ(at(0, 0), 0x808080u);
  EXPECT_EQ(at(1, 1), 0x000000u);
  const Rect panel = outer_rect(Pic_1_2);
  EXPECT_EQ(at(panel.left, panel.top), 0x808080u);
  // The texture: light stone, not one flat colour, in Pic_C and inside a panel.
  for (const Rect& area : {Rect{6, 410, 180, 10}, Rect{20, 240, 150, 10}}) {
    const GreenSpread spread = green_spread(shot, left, top, area);
    EXPECT_GT(spread.darkest, 120);
    EXPECT_GT(spread.lightest - spread.darkest, 10);
  }
  // Chosen and unchosen buttons, the kinds switched on, the swatch.
  auto picture = [&](ControlId id) {
    const FormPoint p = picture_point(id);
    return at(p.x, p.y);
  };
  EXPECT_TRUE(yellowish(picture(lbl_Rdm_Seq_0)));
  EXPECT_TRUE(greyish(picture(lbl_Rdm_Seq_1)));
  EXPECT_TRUE(yellowish(picture(lbl_Size_1)));
  EXPECT_TRUE(greyish(picture(lbl_Size_2)));
  EXPECT_TRUE(yellowish(picture(lbl_Kind_3)));
  const Rect swatch = outer_rect(lbl_Color);
  EXPECT_EQ(at(swatch.left + swatch.width / 2, swatch.top + swatch.height / 2), 0xFF0000u);
  // The value boxes are light grey.
  const Rect sec = outer_rect(lbl_Sec);
  EXPECT_EQ(at(sec.left + 2, sec.top + 2), 0xE0E0E0u);

  if (const char* out = std::getenv("TOLVI_DIALOG_REFERENCE")) save_png(shot, out);
  tolvi.kill();
}

TEST_F(Dialog, OkWritesWhatWasPressedWithAnyMouseButton) {
  open({{"画像処理方法", "0"}, {"画像のｻｲｽﾞ", "2"}, {"ｲﾝﾀｰﾊﾞﾙ", "10"}});
  // A choice acts on the press: chosen while the button is still down.
  point_at(lbl_Rdm_Seq_1);
  x.button(3, true);
  EXPECT_TRUE(x.wait_until([&] { return yellowish(at_picture(lbl_Rdm_Seq_1)); }));
  x.button(3, false);
  click(lbl_Size_1, 2);
  click(lbl_Kind_1, 1);
  EXPECT_TRUE(yellowish(at_picture(lbl_Rdm_Seq_1)));
  EXPECT_TRUE(greyish(at_picture(lbl_Rdm_Seq_0)));
  EXPECT_TRUE(greyish(at_picture(lbl_Kind_1)));
  // Two clicks on the track just left of the right arrow page by 10, the arrow steps by 1.
  const Rect bar = outer_rect(HS);
  for (int dx : {bar.width - 22, bar.width - 22, bar.width - 5}) {
    x.move_pointer(left + bar.left + dx, top + bar.top + bar.height / 2);
    x.click(1);
    pause_ms(60);
  }
  press_ok();
  EXPECT_EQ(tolvi.ini_value("画像処理方法"), "1");
  EXPECT_EQ(tolvi.ini_value("画像のｻｲｽﾞ"), "1");
  EXPECT_EQ(tolvi.ini_value("画像種類_0"), "1");
  EXPECT_EQ(tolvi.ini_value("画像種類_1"), "0");
  EXPECT_EQ(tolvi.ini_value("ｲﾝﾀｰﾊﾞﾙ"), "31");
}

TEST_F(Dialog, AFailedSaveShowsTheReasonAndTheDialogEndsOnlyAfterIt) {
  open({{"画像のｻｲｽﾞ", "2"}});
  chmod(tolvi.ini_path().c_str(), 0444);
  click(lbl_Size_1);
  click(lbl_OK);
  ASSERT_TRUE(x.wait_until([&] { return !x.find_windows("Tolvi").empty(); }, kWait));
  pause_ms(300);
  EXPECT_TRUE(tolvi.running());  // the box waits for its OK
  const auto box = x.geometry(x.find_windows("Tolvi").front());
  x.move_pointer(box.x + box.width / 2, box.y + box.height / 2);
  x.key("Return");
  EXPECT_EQ(tolvi.wait_for_exit(kWait), 0);
  EXPECT_EQ(tolvi.ini_value("画像のｻｲｽﾞ"), "2");
}

TEST_F(Dialog, TheSecondsFollowTheThumbWhileItIsDragged) {
  open({{"ｲﾝﾀｰﾊﾞﾙ", "10"}});
  const Rect bar = outer_rect(HS);
  const Rect sec = outer_rect(lbl_Sec);
  const Capture before = x.capture(left + sec.left, top + sec.top, sec.width, sec.height);
  // The thumb lies at the left end of the track at 10; grab it and drag right.
  const int y = top + bar.top + bar.height / 2;
  x.move_pointer(left + bar.left + 22, y);
  x.button(1, true);
  for (int dx = 24; dx <= 40; dx += 4) {
    x.move_pointer(left + bar.left + dx, y);
    pause_ms(30);
  }
  ASSERT_TRUE(x.wait_until([&] {
    return x.capture(left + sec.left, top + sec.top, sec.width, sec.height).pixels != before.pixels;
  }));
  const Capture during = x.capture(left + sec.left, top + sec.top, sec.width, sec.height);
  x.button(1, false);
  pause_ms(60);
  EXPECT_EQ(x.capture(left + sec.left, top + sec.top, sec.width, sec.height).pixels, during.pixels);
  press_ok();
  const int written = std::atoi(tolvi.ini_value("ｲﾝﾀｰﾊﾞﾙ").c_str());
  EXPECT_GT(written, 10);
  EXPECT_LE(written, 60);
}

TEST_F(Dialog, AHeldArrowShowsPressedOnlyWhileThePointerIsOnIt) {
  open({{"ｲﾝﾀｰﾊﾞﾙ", "10"}});  // at the bottom: the left arrow changes nothing
  const Rect bar = outer_rect(HS);
  auto corner = [&] { return pixel_at(bar.left, bar.top); };  // the left arrow's outer ring
  ASSERT_TRUE(x.wait_until([&] { return corner() == 0xC0C0C0u; }));
  x.move_pointer(left + bar.left + 5, top + bar.top + bar.height / 2);
  x.button(1, true);
  EXPECT_TRUE(x.wait_until([&] { return corner() == 0x808080u; }));
  x.move_pointer(left + bar.left - 10, top + bar.top + bar.height / 2);  // left of the bar
  EXPECT_TRUE(x.wait_until([&] { return corner() == 0xC0C0C0u; }));
  x.move_pointer(left + bar.left + 5, top + bar.top + bar.height / 2);
  EXPECT_TRUE(x.wait_until([&] { return corner() == 0x808080u; }));
  x.button(1, false);
  EXPECT_TRUE(x.wait_until([&] { return corner() == 0xC0C0C0u; }));
  tolvi.kill();
}

TEST_F(Dialog, CancelActsOnReleaseOffTheButtonAndWritesNothing) {
  const std::string file = "[Section]\n画像処理方法=0\n";
  tolvi.write_ini_bytes(file);
  open({});
  click(lbl_Rdm_Seq_1);
  point_at(lbl_Can);
  x.button(1, true);
  ASSERT_TRUE(x.wait_until([&] { return bluish(at_picture(lbl_Can)); }));
  x.move_pointer(5, 5);  // off the dialog
  pause_ms(60);
  EXPECT_TRUE(tolvi.running());
  x.button(1, false);
  EXPECT_EQ(tolvi.wait_for_exit(kWait), 0);
  EXPECT_EQ(tolvi.read_ini(), file);
}

TEST_F(Dialog, TheCloseBoxClosesWithoutSaving) {
  const std::string file = "[Section]\nｲﾝﾀｰﾊﾞﾙ=20\n";
  tolvi.write_ini_bytes(file);
  open({});
  click(lbl_Rdm_Seq_1);
  x.close_window(window);
  EXPECT_EQ(tolvi.wait_for_exit(kWait), 0);
  EXPECT_EQ(tolvi.read_ini(), file);
}

TEST_F(Dialog, APickedColourIsShownAndWrittenByOk) {
  open({{"背景色", "0"}});
  click(lbl_Color_B);
  ASSERT_TRUE(x.wait_until([&] { return !x.find_windows(kChooserCaption).empty(); }));
  const auto chooser = x.geometry(x.find_windows(kChooserCaption).front());
  pause_ms(200);
  // Row 2, first column of the presets: pure red. Then the chooser's OK.
  x.move_pointer(chooser.x + 10 + 11, chooser.y + 26 + 22 + 9);
  x.click(1);
  pause_ms(60);
  x.move_pointer(chooser.x + 10 + 48, chooser.y + chooser.height - 10 - 13);
  x.click(1);
  ASSERT_TRUE(x.wait_until([&] { return x.find_windows(kChooserCaption).empty(); }));
  const Rect swatch = outer_rect(lbl_Color);
  ASSERT_TRUE(x.wait_until([&] {
    return pixel_at(swatch.left + swatch.width / 2, swatch.top + swatch.height / 2) == 0xFF0000u;
  }));
  press_ok();
  EXPECT_EQ(tolvi.ini_value("背景色"), "255");
}

TEST_F(Dialog, ClickableControlsShowTheDialogsPointerAndTheLinkItsOwn) {
  open({});
  // Moving the pointer again on every poll: a motion the program saw too early is repeated.
  auto shows = [&](ControlId id, std::pair<int, int> spot) {
    return x.wait_until(
        [&] {
          point_at(id);
          return x.cursor_hot_spot() == spot;
        },
        2.0);
  };
  EXPECT_TRUE(shows(lbl_OK, {12, 1}));
  EXPECT_TRUE(shows(lbl_Kind_2, {12, 1}));
  EXPECT_TRUE(shows(lbl_URL, {12, 10}));
  EXPECT_TRUE(shows(HS, {12, 1}));
  point_at(lbl_13);  // a heading: the ordinary arrow
  pause_ms(150);
  EXPECT_EQ(x.cursor_hot_spot(), (std::pair<int, int>{-1, -1}));
  tolvi.kill();
}

}  // namespace
}  // namespace tolvi::e2e
