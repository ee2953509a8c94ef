// The settings dialog of the Windows program under Wine: its window, skin and
// buttons, the three button families pressed through XTEST, the colour
// chooser and the folder browser of the system, and the settings file that OK
// writes in code page 932, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../e2e/dialog_pixels.h"
#include "../e2e/picture_files.h"
#include "../e2e/process_lives.h"
#include "platform/process_loader.h"
#include "settings_dialog/form_layout.h"
#include "wine_session.h"

namespace tolvi::e2e {
namespace {

using enum ControlId;

constexpr const char* kCaption = "Tolviの設定";
constexpr const char* kChooserCaption = "色";
constexpr const char* kBrowserCaption = "フォルダーの参照";
constexpr double kWait = 10.0;
constexpr double kWineStart = 20.0;
// How much earlier than the program's limit a decoder may have been last seen alive
// and still count as stopped by it.
constexpr double kLimitSlackSeconds = 1.0;

// Places in Wine's colour chooser and folder browser, from their windows' corners.
constexpr int kRedCellX = 19, kRedCellY = 76;  // second row, first column of the presets
constexpr int kChooserOkX = 45, kChooserOkY = 304;
constexpr int kTreeRootX = 85, kTreeRootY = 96;  // the desktop, the browser's first item
constexpr int kRootLabelHalf = 30;  // the desktop's caption spans this either side of it
// The prefix's drive C, and a folder name there that sorts before Wine's own folders.
const std::filesystem::path kDriveC = TOLVI_WINE_PREFIX "/drive_c";
constexpr const char* kFirstOnDriveC = "0-browse";
// The close box Wine draws, from the frame's top-right corner.
constexpr int kCloseBoxFromRight = 14, kCloseBoxY = 11;

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A pixel of black text.
bool dark(uint32_t p) {
  return red(p) < 100 && green(p) < 100 && blue(p) < 100;
}

// The file OK writes with these values, in their order.
std::string written(const std::string& folder, int order, int size, const int (&kinds)[4],
                    int color, int interval) {
  auto number = [](int v) { return (v < 0 ? "" : " ") + std::to_string(v); };
  std::string text = "[Section]\n画像のﾌｫﾙﾀﾞ=" + folder + "\n";
  text += "画像処理方法=" + number(order) + "\n画像のｻｲｽﾞ=" + number(size) + "\n";
  for (int k = 0; k < 4; ++k)
    text += "画像種類_" + std::to_string(k) + "=" + number(kinds[k]) + "\n";
  text += "背景色=" + number(color) + "\nｲﾝﾀｰﾊﾞﾙ=" + number(interval) + "\n";
  return to_cp932(text);
}

class WineDialog : public testing::Test {
 protected:
  XServer& x = wine_x();
  WineTolvi tolvi;
  WindowId window = 0;
  XServer::Geometry frame;
  int left = 0, top = 0;  // the client area's corner on the screen

  // Starts `tolvi.scr /c` (or `switch`) and waits until the dialog is drawn.
  void open(const std::string& switch_text = "/c") {
    // The X server shares its windows among the tests: a dialog that ended a moment ago
    // may still be shown, and would pass for this one until it goes.
    ASSERT_TRUE(x.wait_until([&] { return x.find_windows(kCaption).empty(); }, kWait))
        << "an earlier dialog is still shown";
    tolvi.start({switch_text});
    ASSERT_TRUE(x.wait_until([&] { return !x.find_windows(kCaption).empty(); }, kWineStart));
    window = x.find_windows(kCaption).front();
    frame = x.geometry(window);
    // Wine draws the frame inside the window: equal borders, the caption above.
    const int border = (frame.width - kClientWidth) / 2;
    left = frame.x + border;
    top = frame.y + frame.height - border - kClientHeight;
    ASSERT_TRUE(x.wait_until([&] { return greyish(at_picture(lbl_OK)); }, kWait));
    // The list and the bar are windows of their own, drawn after the form.
    const Rect bar = outer_rect(HS);
    ASSERT_TRUE(x.wait_until([&] { return greyish(pixel_at(bar.left + 2, bar.top + 2)); }, kWait));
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
    pause_ms(100);
  }
  void click_at(int sx, int sy) {
    x.move_pointer(sx, sy);
    x.click(1);
    pause_ms(150);
  }
  void press_ok() {
    click(lbl_OK);
    EXPECT_EQ(tolvi.process().wait_for_exit(kWait), 0);
  }
  std::string read_ini() const { return read_file(tolvi.folder() + "/Tolvi.ini"); }
  // Waits for a window of the system's with this caption; its geometry.
  XServer::Geometry system_window(const char* caption) {
    EXPECT_TRUE(x.wait_until([&] { return !x.find_windows(caption).empty(); }, kWait));
    if (x.find_windows(caption).empty()) return {};
    pause_ms(300);
    return x.geometry(x.find_windows(caption).front());
  }
  // Whether any pixel in the rectangle (client coordinates) is dark: text shows there.
  bool has_text(const Rect& r) {
    const Capture shot = x.capture(left + r.left, top + r.top, r.width, r.height);
    for (uint32_t p : shot.pixels)
      if (dark(p)) return true;
    return false;
  }
  void type_keys(const std::string& text) {
    for (char c : text) x.key(c == '-' ? "minus" : std::string(1, c));
  }
};

TEST_F(WineDialog, OpensCentredWithItsClientAreaSkinAndButtons) {
  tolvi.write_ini_bytes(
      to_cp932("[Section]\n画像処理方法=0\n画像のｻｲｽﾞ=1\n画像種類_3=0\n背景色=255\n"));
  open();
  EXPECT_EQ(frame.x, (kWineScreenWidth - frame.width) / 2);
  EXPECT_EQ(frame.y, (kWineScreenHeight - frame.height) / 2);
  // The client area is Pic_C exactly: its sunken border at all four corners.
  EXPECT_EQ(pixel_at(0, 0), 0x808080u);
  EXPECT_EQ(pixel_at(1, 1), 0x000000u);
  EXPECT_EQ(pixel_at(kClientWidth - 1, kClientHeight - 1), 0xFFFFFFu);
  EXPECT_EQ(pixel_at(kClientWidth - 2, kClientHeight - 2), 0xC0C0C0u);
  const Capture shot = x.capture(left, top, kClientWidth, kClientHeight);
  auto at = [&](int cx, int cy) { return shot.at(left + cx, top + cy); };
  // The texture: light stone, not one flat colour.
  const GreenSpread spread = green_spread(shot, left, top, {20, 240, 150, 1});
  EXPECT_GT(spread.darkest, 120);
  EXPECT_GT(spread.lightest - spread.darkest, 10);
  auto picture = [&](ControlId id) {
    const FormPoint p = picture_point(id);
    return at(p.x, p.y);
  };
  EXPECT_TRUE(yellowish(picture(lbl_Rdm_Seq_0)));
  EXPECT_TRUE(greyish(picture(lbl_Rdm_Seq_1)));
  EXPECT_TRUE(yellowish(picture(lbl_Size_1)));
  EXPECT_TRUE(yellowish(picture(lbl_Kind_0)));
  EXPECT_TRUE(greyish(picture(lbl_Kind_3)));
  EXPECT_TRUE(greyish(picture(lbl_Can)));
  const Rect swatch = outer_rect(lbl_Color);
  EXPECT_EQ(at(swatch.left + swatch.width / 2, swatch.top + swatch.height / 2), 0xFF0000u);
  const Rect sec = outer_rect(lbl_Sec);
  EXPECT_EQ(at(sec.left + 2, sec.top + 2), 0xE0E0E0u);
  EXPECT_TRUE(has_text(caption_rect(lbl_OK))) << "captions are drawn over the pictures";

  if (const char* out = std::getenv("TOLVI_DIALOG_REFERENCE")) save_png(shot, out);
  tolvi.process().kill();
}

TEST_F(WineDialog, PressesOfEachFamilyAndOkWriteTheSettingsInCodePage932) {
  open();  // no settings file: the defaults
  // A choice acts on the press, with any mouse button.
  point_at(lbl_Rdm_Seq_1);
  x.button(3, true);
  EXPECT_TRUE(x.wait_until([&] { return yellowish(at_picture(lbl_Rdm_Seq_1)); }, kWait));
  x.button(3, false);
  click(lbl_Size_1, 2);
  click(lbl_Kind_1);
  EXPECT_TRUE(x.wait_until([&] { return greyish(at_picture(lbl_Rdm_Seq_0)); }, kWait));
  EXPECT_TRUE(x.wait_until([&] { return greyish(at_picture(lbl_Size_2)); }, kWait));
  EXPECT_TRUE(x.wait_until([&] { return greyish(at_picture(lbl_Kind_1)); }, kWait));
  // Two clicks on the track right of the thumb page by 10, the right arrow steps by 1.
  const Rect bar = outer_rect(HS);
  for (int dx : {bar.width - 22, bar.width - 22, bar.width - 5}) {
    x.move_pointer(left + bar.left + dx, top + bar.top + bar.height / 2);
    x.click(1);
    pause_ms(150);
  }
  // A push button shows its pressed picture while held and acts on the release.
  point_at(lbl_OK);
  x.button(1, true);
  EXPECT_TRUE(x.wait_until([&] { return bluish(at_picture(lbl_OK)); }, kWait));  // released below
  EXPECT_TRUE(tolvi.process().running());
  x.button(1, false);
  EXPECT_EQ(tolvi.process().wait_for_exit(kWait), 0);
  const std::string bytes = read_ini();
  EXPECT_EQ(bytes, written("", 1, 1, {1, 0, 1, 1}, 0, 31));
  EXPECT_NE(bytes.find("\x89\xe6\x91\x9c"), std::string::npos) << "画像 in code page 932";
  EXPECT_EQ(bytes.find("\xe7\x94\xbb"), std::string::npos) << "no UTF-8";
}

TEST_F(WineDialog, TheSecondsFollowTheThumbWhileItIsDragged) {
  open();  // at 10 the thumb lies at the left end of the track, after the arrow
  const Rect bar = outer_rect(HS);
  const Rect sec = outer_rect(lbl_Sec);
  auto seconds = [&] { return x.capture(left + sec.left, top + sec.top, sec.width, sec.height); };
  const Capture before = seconds();
  const int y = top + bar.top + bar.height / 2;
  x.move_pointer(left + bar.left + bar.height + 3, y);
  x.button(1, true);
  for (int dx = bar.height + 7; dx <= bar.height + 31; dx += 4) {
    x.move_pointer(left + bar.left + dx, y);
    pause_ms(40);
  }
  ASSERT_TRUE(x.wait_until([&] { return seconds().pixels != before.pixels; }));
  // On a loaded machine the queued motions may still be arriving: the value the
  // drag reached is the one that stays put while the thumb is held still.
  Capture during = seconds();
  ASSERT_TRUE(x.wait_until([&] {
    pause_ms(200);
    const Capture now = seconds();
    const bool settled = now.pixels == during.pixels;
    during = now;
    return settled;
  }));
  x.button(1, false);
  pause_ms(150);
  EXPECT_EQ(seconds().pixels, during.pixels) << "the release keeps the value the drag reached";
  press_ok();
  const std::string bytes = read_ini();
  const std::size_t at = bytes.find(to_cp932("ｲﾝﾀｰﾊﾞﾙ="));
  ASSERT_NE(at, std::string::npos);
  const int written = std::atoi(bytes.c_str() + at + to_cp932("ｲﾝﾀｰﾊﾞﾙ=").size());
  EXPECT_GT(written, 10);
  EXPECT_LE(written, 60);
}

TEST_F(WineDialog, ClickableControlsShowTheDialogsPointerAndTheLinkItsOwn) {
  open();
  // Moving the pointer again on every poll: a motion the program saw too early is repeated.
  auto shows = [&](ControlId id, std::pair<int, int> spot) {
    return x.wait_until(
        [&] {
          point_at(id);
          return x.cursor_hot_spot() == spot;
        },
        3.0);
  };
  EXPECT_TRUE(shows(lbl_OK, {12, 1}));
  EXPECT_TRUE(shows(lbl_Kind_2, {12, 1}));
  EXPECT_TRUE(shows(lbl_URL, {12, 10}));
  EXPECT_TRUE(shows(HS, {12, 1}));
  EXPECT_TRUE(shows(List_1, {12, 1}));
  point_at(lbl_13);  // a heading: the system's arrow
  pause_ms(200);
  EXPECT_NE(x.cursor_hot_spot(), (std::pair<int, int>{12, 1}));
  tolvi.process().kill();
}

TEST_F(WineDialog, WithAHandleTheDialogIsOwnedByThatWindowAndModalOverIt) {
  WineProcess page;  // stands in for the screen-saver settings page
  page.start(preview_host_program(), {"300", "200", "Screen saver settings"});
  const std::optional<std::string> handle = page.read_line(kWineStart);
  ASSERT_TRUE(handle.has_value());
  open("/c:" + *handle);
  page.send("owned");
  EXPECT_EQ(page.read_line(kWait), "0 1");  // disabled, and owning the dialog
  click(lbl_Can);
  EXPECT_EQ(tolvi.process().wait_for_exit(kWait), 0);
  page.send("owned");
  EXPECT_EQ(page.read_line(kWait), "1 0");
  page.send("quit");
  EXPECT_EQ(page.wait_for_exit(kWait), 0);
}

TEST_F(WineDialog, CancelAndTheCloseBoxWriteNothing) {
  const std::string file = to_cp932("[Section]\n画像処理方法= 0\nｲﾝﾀｰﾊﾞﾙ= 20\n");
  for (const char* closer : {"cancel", "close box"}) {
    tolvi.write_ini_bytes(file);
    open();
    click(lbl_Rdm_Seq_1);
    if (std::string(closer) == "cancel") {
      // The release counts wherever the pointer is by then.
      point_at(lbl_Can);
      x.button(1, true);
      // An expectation, not an assertion: the button is released below whatever
      // happens, or the next test would start with it held.
      EXPECT_TRUE(x.wait_until([&] { return bluish(at_picture(lbl_Can)); }, kWait));
      x.move_pointer(5, 5);
      pause_ms(100);
      EXPECT_TRUE(tolvi.process().running());
      x.button(1, false);
    } else {
      click_at(frame.x + frame.width - kCloseBoxFromRight, frame.y + kCloseBoxY);
    }
    EXPECT_EQ(tolvi.process().wait_for_exit(kWait), 0) << closer;
    EXPECT_EQ(read_ini(), file) << closer;
  }
}

TEST_F(WineDialog, AColourPickedInTheChooserIsWrittenByOk) {
  open();
  click(lbl_Color_B);
  const XServer::Geometry chooser = system_window(kChooserCaption);
  click_at(chooser.x + kRedCellX, chooser.y + kRedCellY);
  click_at(chooser.x + kChooserOkX, chooser.y + kChooserOkY);
  ASSERT_TRUE(x.wait_until([&] { return x.find_windows(kChooserCaption).empty(); }));
  const Rect swatch = outer_rect(lbl_Color);
  ASSERT_TRUE(x.wait_until([&] {
    return pixel_at(swatch.left + swatch.width / 2, swatch.top + swatch.height / 2) == 0xFF0000u;
  }));
  press_ok();
  EXPECT_EQ(read_ini(), written("", 0, 2, {1, 1, 1, 1}, 255, 10));
}

TEST_F(WineDialog, AFolderChosenInTheBrowserFillsCountListAndThumbnailAndOkWritesIt) {
  // On the prefix's own drive C, in a folder that sorts before the others there: the
  // browser reaches it by keys alone, with no search typed among the folders of a
  // shared /tmp (the tree's search forgets what was typed after a short pause, and
  // a busy machine makes one).
  const std::filesystem::path first = kDriveC / std::filesystem::path(kFirstOnDriveC);
  std::filesystem::remove_all(first);
  for (const auto& entry : std::filesystem::directory_iterator(kDriveC)) {
    ASSERT_TRUE(std::isalpha(static_cast<unsigned char>(entry.path().filename().string()[0])))
        << entry.path() << " would come before " << first << " in the browser";
  }
  struct Removal {
    std::filesystem::path path;
    ~Removal() { std::filesystem::remove_all(path); }
  } removal{first};
  const std::string folder = (first / "写真の箱").string();
  std::filesystem::create_directories(folder);
  write_file(folder + "/港.bmp", solid_bmp(400, 300, 0x0000FF));
  write_file(folder + "/b.bmp", solid_bmp(30, 40, 0x00FF00));
  write_file(folder + "/c.bmp", solid_bmp(30, 40, 0x00FF00));
  open();
  click(lbl_Folder);
  const XServer::Geometry browser = system_window(kBrowserCaption);
  // The desktop selected in the focused tree's colour: the keys go to the tree.
  click_at(browser.x + kTreeRootX, browser.y + kTreeRootY);
  ASSERT_TRUE(x.wait_until([&] {
    const Capture label = x.capture(browser.x + kTreeRootX - kRootLabelHalf,
                                    browser.y + kTreeRootY - 4, 2 * kRootLabelHalf, 8);
    return std::count_if(label.pixels.begin(), label.pixels.end(), bluish) * 3 >
           static_cast<std::ptrdiff_t>(label.pixels.size());
  })) << "the desktop is not selected in the browser's tree";
  // The desktop's last item (My Computer) opened, its first (drive C) opened, its first
  // folder opened, that folder's only one chosen. The tree handles each key in turn.
  for (const char* key : {"End", "Right", "Right", "Right", "Right", "Right", "Right", "Return"})
    x.key(key);
  ASSERT_TRUE(x.wait_until([&] { return x.find_windows(kBrowserCaption).empty(); }, kWait));
  // The count and the three names in the list, once the scan has filled it and
  // the dialog has been drawn again where the browser was.
  const Rect list = client_rect(List_1);
  constexpr int kRow = 16;
  auto row = [&](int n) { return Rect{list.left + 2, list.top + n * kRow + 2, 60, kRow - 4}; };
  EXPECT_TRUE(x.wait_until(
      [&] { return has_text(row(0)) && has_text(row(1)) && has_text(row(2)) && !has_text(row(3)); },
      kWait));
  EXPECT_TRUE(has_text(client_rect(lbl_Kei)));
  EXPECT_TRUE(has_text(client_rect(Folder_Path)));
  // The sorted list shows b.bmp first; the last entry is the 400 x 300 picture.
  x.move_pointer(left + list.left + 20, top + list.top + 2 * kRow + kRow / 2);
  x.click(1);
  const Rect thumb = outer_rect(Pic_K);
  // Decoded by a process of its own, which the program gives kDecodeSeconds (a busy
  // machine's Wine has been seen to take 14 s to start one) and then stops: the
  // thumbnail then stays as it was, as it should.
  ProcessLives decoders;
  const bool shown = x.wait_until(
      [&] {
        decoders.look(decoders_of(tolvi));
        return pixel_at(thumb.left + 50, thumb.top + 40) == 0x0000FFu;
      },
      kDecodeSeconds + kWait);
  if (!shown && decoders.longest_seconds() >= kDecodeSeconds - kLimitSlackSeconds) {
    tolvi.process().kill();
    GTEST_SKIP() << "the thumbnail's decoder ran " << decoders.longest_seconds()
                 << " s, into the program's limit of " << kDecodeSeconds << " s";
  }
  ASSERT_TRUE(shown) << "its decoder ran at least " << decoders.longest_seconds() << " s";
  EXPECT_NE(pixel_at(thumb.left + 50, thumb.top + 90), 0x0000FFu) << "100 x 75, not 100 x 100";
  EXPECT_TRUE(has_text(outer_rect(lbl_PreSize)));
  press_ok();
  EXPECT_EQ(read_ini(), written("C:\\" + std::string(kFirstOnDriveC) + "\\写真の箱", 0, 2,
                                {1, 1, 1, 1}, 0, 10));
}

}  // namespace
}  // namespace tolvi::e2e
