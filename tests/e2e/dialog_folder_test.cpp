// The folder button, the scan's live count, the list and the thumbnail of the
// settings dialog, through the real folder chooser.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <map>

#include "harness.h"
#include "picture_files.h"
#include "settings_dialog/folder_choice.h"
#include "settings_dialog/form_layout.h"
#include "support/picture_bytes.h"

namespace tolvi::e2e {
namespace {

constexpr const char* kDialogCaption = "Tolviの設定";
constexpr uint32_t kRed = 0xE01010;
// Generous: Cancel is answered at once (the closing zoom then takes 144 ms), but the
// whole suite runs in parallel on a loaded machine.
constexpr double kAnswerSeconds = 1.5;

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

struct Point {
  int x, y;
};

class DialogFolder : public ::testing::Test {
 protected:
  XServer x{1024, 768};
  Program tolvi;
  // The chooser opens in the home folder; the test's own holds the picture folder.
  TempDir home;
  const std::string pics = home.file("Pics");
  WindowId dialog = 0;
  XServer::Geometry at;

  void SetUp() override {
    std::filesystem::create_directory(pics);
    setenv("HOME", home.path().c_str(), 1);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    std::ofstream(pics + "/" + name, std::ios::binary) << bytes;
    return pics + "/" + name;
  }

  void open_dialog(const std::string& folder = "") {
    tolvi.write_ini({{"画像のﾌｫﾙﾀﾞ", folder}});
    tolvi.start({"/c"}, x.display_name());
    ASSERT_TRUE(x.wait_until([&] { return !x.find_windows(kDialogCaption).empty(); }, 10));
    dialog = x.find_windows(kDialogCaption).front();
    // Settled once the window keeps its place and the OK button is painted.
    ASSERT_TRUE(x.wait_until(
        [&] {
          at = x.geometry(dialog);
          return at.width == kClientWidth && at.height == kClientHeight;
        },
        10));
    settle();
  }
  void settle() { usleep(300 * 1000); }
  // A pixel of the thumbnail box, inside its raised edge.
  uint32_t thumbnail_pixel(int tx, int ty) {
    const Rect k = outer_rect(ControlId::Pic_K);
    return x.pixel(at.x + k.left + tx, at.y + k.top + ty);
  }
  void click_first_entry() { click_entry(0); }
  void click_entry(int index) {
    constexpr int kRowHeight = 17;
    const Rect list = outer_rect(ControlId::List_1);
    x.move_pointer(at.x + list.left + 20, at.y + list.top + 9 + index * kRowHeight);
    x.click(1);
  }

  Point centre(ControlId id) {
    const Rect r = is_button(control(id).kind) ? caption_rect(id) : outer_rect(id);
    return {at.x + r.left + r.width / 2, at.y + r.top + r.height / 2};
  }
  void press(ControlId id) {
    const Point p = centre(id);
    x.move_pointer(p.x, p.y);
    x.click(1);
  }
  Capture grab(ControlId id) {
    const Rect r = outer_rect(id);
    return x.capture(at.x + r.left, at.y + r.top, r.width, r.height);
  }
  // Pixels darker than mid grey: text.
  static int dark_pixels(const Capture& c) {
    int n = 0;
    for (uint32_t p : c.pixels) n += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 100;
    return n;
  }
  void xdotool(const std::string& args) {
    const std::string command = "DISPLAY=" + x.display_name() + " xdotool " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // Types `folder` (relative to the home folder) into the chooser's location field and confirms it.
  void choose_in_browser(const std::string& folder) {
    ASSERT_TRUE(x.wait_until([&] { return !x.find_windows(kFolderBrowserTitle).empty(); }, 10));
    const WindowId chooser = x.find_windows(kFolderBrowserTitle).front();
    settle();
    const XServer::Geometry g = x.geometry(chooser);
    x.move_pointer(g.x + g.width / 2, g.y + g.height / 2);
    // The location field completes names inline, and follows a folder typed
    // with a trailing "/", only at its end: type a stray "Q" first, the path
    // before it, and remove the "Q" last.
    xdotool("key ctrl+l");
    xdotool("type Q");
    xdotool("key Home");
    xdotool("type --delay 30 '" + folder + "'");
    xdotool("key End BackSpace");
    usleep(300 * 1000);
    xdotool("key Return");
    ASSERT_TRUE(x.wait_until([&] { return x.find_windows(kFolderBrowserTitle).empty(); }, 10));
  }
};

TEST_F(DialogFolder, ChoosesAFolderShowsTheCountAndThumbnailAndOkSavesIt) {
  write("a.bmp", solid_bmp(400, 300, kRed));
  write("b.bmp", solid_bmp(30, 40, 0x00FF00));
  write("c.gif", "not really a picture");
  write("notes.txt", "no picture");
  open_dialog();
  ASSERT_EQ(dark_pixels(grab(ControlId::lbl_Kei)), 0);  // empty before any scan

  press(ControlId::lbl_Folder);
  choose_in_browser("Pics");
  ASSERT_TRUE(x.wait_until([&] { return dark_pixels(grab(ControlId::List_1)) > 0; }, 10));
  settle();
  EXPECT_GT(dark_pixels(grab(ControlId::lbl_Kei)), 0);
  EXPECT_GT(dark_pixels(grab(ControlId::Folder_Path)), 0);

  // The first entry (a.bmp) is 400 x 300: a 100 x 75 thumbnail under a raised edge.
  click_first_entry();
  const Rect k = outer_rect(ControlId::Pic_K);
  const int kx = at.x + k.left, ky = at.y + k.top;
  ASSERT_TRUE(x.wait_until([&] { return x.pixel(kx + 50, ky + 37) == kRed; }, 5));
  EXPECT_EQ(x.pixel(kx + 97, ky + 72), kRed);
  EXPECT_EQ(x.pixel(kx, ky), 0xC0C0C0u);       // raised edge, outer light
  EXPECT_EQ(x.pixel(kx + 99, ky + 74), 0u);    // outer dark shadow
  EXPECT_NE(x.pixel(kx + 50, ky + 80), kRed);  // the box shrank to 75 rows
  EXPECT_GT(dark_pixels(grab(ControlId::lbl_PreSize)), 0);

  press(ControlId::lbl_OK);
  ASSERT_EQ(tolvi.wait_for_exit(10), 0);
  EXPECT_NE(tolvi.read_ini().find("画像のﾌｫﾙﾀﾞ=" + pics + "\n"), std::string::npos)
      << tolvi.read_ini();
}

// A click loads the thumbnail; emptying and refilling the list loads none.
TEST_F(DialogFolder, KindSwitchFolderChoiceAndClearLeaveTheThumbnailAndItsSize) {
  write("a.bmp", solid_bmp(400, 300, kRed));
  write("m.bmp", solid_bmp(30, 30, 0x10E010));
  write("z.bmp", solid_bmp(20, 20, 0x1010E0));  // the last entry
  open_dialog(pics);
  click_first_entry();
  ASSERT_TRUE(x.wait_until([&] { return thumbnail_pixel(50, 37) == kRed; }, 5));
  settle();
  const Capture thumbnail = grab(ControlId::Pic_K);
  const Capture size = grab(ControlId::lbl_PreSize);
  const auto expect_unchanged = [&](const char* after) {
    SCOPED_TRACE(after);
    settle();
    EXPECT_TRUE(grab(ControlId::Pic_K).pixels == thumbnail.pixels) << "the thumbnail changed";
    EXPECT_TRUE(grab(ControlId::lbl_PreSize).pixels == size.pixels) << "the size changed";
  };

  const Capture list = grab(ControlId::List_1);
  press(ControlId::lbl_Kind_1);  // GIF off: the list is emptied and refilled
  ASSERT_TRUE(x.wait_until([&] { return grab(ControlId::List_1).pixels != list.pixels; }, 5));
  expect_unchanged("kind switch");

  press(ControlId::lbl_Folder);
  choose_in_browser("Pics");
  ASSERT_TRUE(x.wait_until([&] { return dark_pixels(grab(ControlId::List_1)) > 0; }, 10));
  expect_unchanged("folder choice");

  press(ControlId::lbl_Clear);
  ASSERT_TRUE(x.wait_until([&] { return dark_pixels(grab(ControlId::List_1)) == 0; }, 5));
  expect_unchanged("Clear");

  press(ControlId::lbl_Can);
  EXPECT_EQ(tolvi.wait_for_exit(10), 0);
}

// The order read back through the thumbnails: each picture has a colour of its own,
// and the selection walks down the list one entry at a time.
TEST_F(DialogFolder, TheListSortsWithoutRegardToCaseAndPutsOtherScriptsLast) {
  const std::vector<std::pair<std::string, uint32_t>> in_order = {
      {"_note.bmp", 0xE01010}, {"10.bmp", 0x10E010},        {"9.bmp", 0x1010E0},
      {"anim.gif", 0xE0E010},  {"Beach Day.bmp", 0x10E0E0}, {"SUNSET.JPG", 0xE010E0},
      {"Upper.BMP", 0x808000}, {"日本.bmp", 0x008080},
  };
  std::map<uint32_t, std::string> name_of;
  for (const auto& [name, colour] : in_order) {
    write(name, solid_bmp(40, 40, colour));  // the loader goes by the bytes, not the name
    name_of[colour] = name;
  }
  open_dialog(pics);
  std::vector<std::string> shown;
  uint32_t last = 0;
  // Waits for the thumbnail of a picture other than the last one shown.
  const auto next_shown = [&] {
    const auto other_picture = [&] {
      const uint32_t p = thumbnail_pixel(50, 50);
      return p != last && name_of.count(p) != 0;
    };
    if (!x.wait_until(other_picture, 5)) return false;
    last = thumbnail_pixel(50, 50);
    shown.push_back(name_of[last]);
    return true;
  };
  click_first_entry();
  ASSERT_TRUE(next_shown());
  for (std::size_t i = 1; i < in_order.size(); ++i) {
    x.key("Down");
    ASSERT_TRUE(next_shown()) << "after " << shown.back();
  }
  std::vector<std::string> expected;
  for (const auto& entry : in_order) expected.push_back(entry.first);
  EXPECT_EQ(shown, expected);

  press(ControlId::lbl_Can);
  EXPECT_EQ(tolvi.wait_for_exit(10), 0);
}

TEST_F(DialogFolder, ALinkThatLeadsNowhereIsLeftOutWithoutAMessageAndTheScanGoesOn) {
  write("a.gif", "GIF89a");
  std::filesystem::create_symlink(pics + "/missing", pics + "/gone.bmp");
  open_dialog();
  press(ControlId::lbl_Folder);
  choose_in_browser("Pics");
  ASSERT_TRUE(x.wait_until([&] { return dark_pixels(grab(ControlId::List_1)) > 0; }, 10));
  settle();
  EXPECT_TRUE(x.find_windows("Tolvi").empty());  // no message box
  press(ControlId::lbl_Can);
  EXPECT_EQ(tolvi.wait_for_exit(10), 0);
}

TEST_F(DialogFolder, ACancelledChooserLeavesFolderListAndCountAsTheyWere) {
  write("a.bmp", solid_bmp(4, 4, kRed));
  open_dialog();
  press(ControlId::lbl_Folder);
  choose_in_browser("Pics");
  ASSERT_TRUE(x.wait_until([&] { return dark_pixels(grab(ControlId::List_1)) > 0; }, 10));
  settle();
  const Capture panel = grab(ControlId::Pic_1_1);

  press(ControlId::lbl_Folder);
  ASSERT_TRUE(x.wait_until([&] { return !x.find_windows(kFolderBrowserTitle).empty(); }, 10));
  settle();
  const XServer::Geometry g = x.geometry(x.find_windows(kFolderBrowserTitle).front());
  x.move_pointer(g.x + g.width / 2, g.y + g.height / 2);
  x.key("Escape");
  ASSERT_TRUE(x.wait_until([&] { return x.find_windows(kFolderBrowserTitle).empty(); }, 10));
  x.move_pointer(0, 0);
  settle();
  EXPECT_EQ(grab(ControlId::Pic_1_1).pixels, panel.pixels);

  press(ControlId::lbl_OK);
  ASSERT_EQ(tolvi.wait_for_exit(10), 0);
  EXPECT_NE(tolvi.read_ini().find("画像のﾌｫﾙﾀﾞ=" + pics + "\n"), std::string::npos);
}

TEST_F(DialogFolder, AnswersAKindPressWhileAFolderOfThousandsIsScanned) {
  constexpr int kFiles = 30000;
  for (int i = 0; i < kFiles; ++i) std::ofstream(pics + "/p" + std::to_string(i) + ".bmp");
  open_dialog();
  press(ControlId::lbl_Folder);
  choose_in_browser("Pics");
  // As soon as the count starts running, switch BMP off. Answered inside the
  // scan, it empties the list at once, and the scan, undisturbed, refills it
  // with every file when it ends. Answered only after the scan, it would leave
  // the list empty.
  ASSERT_TRUE(x.wait_until([&] { return dark_pixels(grab(ControlId::lbl_Kei)) > 0; }, 10));
  const Capture kind_before = grab(ControlId::lbl_Kind_0);
  press(ControlId::lbl_Kind_0);
  ASSERT_TRUE(
      x.wait_until([&] { return grab(ControlId::lbl_Kind_0).pixels != kind_before.pixels; }, 10));
  ASSERT_TRUE(x.wait_until([&] { return dark_pixels(grab(ControlId::List_1)) > 0; }, 60));

  press(ControlId::lbl_Can);
  EXPECT_EQ(tolvi.wait_for_exit(10), 0);
}

TEST_F(DialogFolder, AThumbnailThatLoadsSlowlyLeavesTheDialogLive) {
  // a.wmf draws over 10000 x 10000 pixels (seconds of decoding); b.bmp is red.
  const std::vector<uint8_t> slow = testing::placeable_wmf(10000, 10000, 96);
  write("a.wmf", std::string(slow.begin(), slow.end()));
  write("b.bmp", solid_bmp(400, 300, kRed));
  open_dialog(pics);
  ASSERT_TRUE(x.wait_until([&] { return dark_pixels(grab(ControlId::List_1)) > 0; }, 10));
  const auto decoding = [&] { return !child_processes(tolvi.pid()).empty(); };
  click_first_entry();  // a.wmf
  ASSERT_TRUE(x.wait_until(decoding, 10));
  const std::vector<pid_t> first = child_processes(tolvi.pid());
  // A later choice, by key, supersedes it: b.bmp's thumbnail comes well before a.wmf's
  // decoding could have ended.
  const auto chosen = std::chrono::steady_clock::now();
  x.key("Down");
  ASSERT_TRUE(x.wait_until([&] { return thumbnail_pixel(50, 37) == kRed; }, 2 * kAnswerSeconds));
  std::printf("thumbnail of a later choice shown %.0f ms after it\n", ms_since(chosen));
  // Its decoder was ended (and reaped) when it was given up.
  for (const pid_t decoder : first) {
    EXPECT_TRUE(x.wait_until([&] { return kill(decoder, 0) != 0; }, 5));
  }
  // Cancel during a slow load ends the dialog.
  x.key("Up");  // a.wmf again
  ASSERT_TRUE(x.wait_until(decoding, 10));
  const auto pressed = std::chrono::steady_clock::now();
  press(ControlId::lbl_Can);
  EXPECT_EQ(tolvi.wait_for_exit(kAnswerSeconds), 0);
  const double exit_ms = ms_since(pressed);
  std::printf("Cancel during a slow thumbnail to exit: %.0f ms (the closing zoom included)\n",
              exit_ms);
  EXPECT_LT(exit_ms, kAnswerSeconds * 1000);
}

}  // namespace
}  // namespace tolvi::e2e
