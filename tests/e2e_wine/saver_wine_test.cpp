// tolvi.scr /s under Wine: the window over the screen, the folder's pictures in
// their sorted order, a key ending it, and the instance test.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../e2e/picture_files.h"
#include "wine_session.h"

namespace tolvi::e2e {
namespace {

constexpr const char* kCaption = "Tolvi_AA";
constexpr double kStartSeconds = 20.0;
constexpr double kExitSeconds = 5.0;
constexpr uint32_t kBlack = 0x000000;
constexpr int kPictureSide = 64;

// Settings for a saver run: the folder, one-second change-overs, full-screen size.
std::string saver_ini(const std::string& folder) {
  return "[Section]\r\n"
         "画像のﾌｫﾙﾀﾞ=" +
         windows_path(folder) +
         "\r\n"
         "画像処理方法= 0\r\n"
         "画像のｻｲｽﾞ= 3\r\n"
         "背景色= 0\r\n"
         "ｲﾝﾀｰﾊﾞﾙ= 1\r\n";
}

// The colour, other than the black background, that most of the screen shows.
uint32_t dominant_colour(XServer& x) {
  const Capture shot = x.capture();
  std::map<uint32_t, int> counts;
  for (const uint32_t p : shot.pixels)
    if (p != kBlack) ++counts[p];
  uint32_t best = kBlack;
  int most = shot.width * shot.height / 4;  // a colour must cover a quarter of the screen
  for (const auto& [colour, count] : counts)
    if (count > most) best = colour, most = count;
  return best;
}

// The picture colours shown, one entry per change, over `seconds`.
std::vector<uint32_t> colours_shown(XServer& x, double seconds) {
  std::vector<uint32_t> seen;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    const uint32_t c = dominant_colour(x);
    if (c != kBlack && (seen.empty() || seen.back() != c)) seen.push_back(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return seen;
}

// A pattern on the root window for a while; black again after, the test failed
// or not, as the tests that follow share the X server.
class RootPattern {
 public:
  RootPattern(XServer& x, const std::function<uint32_t(int, int)>& pattern) : x_(x) {
    x_.set_root_pattern(pattern);
  }
  ~RootPattern() {
    x_.set_root_pattern([](int, int) { return kBlack; });
  }
  RootPattern(const RootPattern&) = delete;
  RootPattern& operator=(const RootPattern&) = delete;

 private:
  XServer& x_;
};

bool saver_shown(XServer& x) {
  return x.wait_until([&] { return !x.find_windows(kCaption).empty(); }, kStartSeconds);
}

bool saver_gone(XServer& x) {
  return x.wait_until([&] { return x.find_windows(kCaption).empty(); }, kExitSeconds);
}

TEST(WineSaver, ShowsTheFolderInSortedOrderOverTheScreenAndAKeyEndsIt) {
  XServer& x = wine_x();
  TempDir pictures;
  // Ordinal order puts upper case first: B.bmp, C.bmp, a.bmp.
  pictures.write("a.bmp", solid_bmp(kPictureSide, kPictureSide, 0xFF0000));
  pictures.write("B.bmp", solid_bmp(kPictureSide, kPictureSide, 0x00FF00));
  pictures.write("C.bmp", solid_bmp(kPictureSide, kPictureSide, 0x0000FF));
  WineTolvi tolvi;
  tolvi.write_ini_bytes(to_cp932(saver_ini(pictures.path())));
  tolvi.start({"/s"});
  ASSERT_TRUE(saver_shown(x));
  const auto window = x.find_windows(kCaption).front();
  const XServer::Geometry g = x.geometry(window);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(g.width, x.width());
  EXPECT_EQ(g.height, x.height());

  const std::vector<uint32_t> seen = colours_shown(x, 4.5);
  const std::vector<uint32_t> cycle = {0x00FF00, 0x0000FF, 0xFF0000};
  ASSERT_GE(seen.size(), 3u);
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i], cycle[i % cycle.size()]) << "change " << i;

  x.key("a");
  EXPECT_EQ(tolvi.process().wait_for_exit(kExitSeconds), 0);
  EXPECT_TRUE(saver_gone(x));
}

TEST(WineSaver, WithNoPicturesWavesTheDesktopHidesTheCursorAndEndsOnAClickNotOnMotion) {
  XServer& x = wine_x();
  constexpr uint32_t kLeft = 0xFF8000;
  constexpr uint32_t kRight = 0x0080FF;
  std::optional<RootPattern> root;
  root.emplace(x, [&](int px, int) { return px < x.width() / 2 ? kLeft : kRight; });
  WineTolvi tolvi;  // no settings file: no folder, so the desktop snapshot is shown
  tolvi.start({"/s"});
  ASSERT_TRUE(saver_shown(x));
  // The snapshot at the screen's size, drawn over the black background band by band.
  EXPECT_TRUE(x.wait_until(
      [&] {
        return x.pixel(x.width() / 4, x.height() / 2) == kLeft &&
               x.pixel(x.width() * 3 / 4, x.height() / 2) == kRight;
      },
      kStartSeconds));
  x.move_pointer(10, 10);
  x.move_pointer(300, 200);
  EXPECT_TRUE(x.wait_until([&] { return x.cursor_hidden(); }, kExitSeconds));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(tolvi.process().running());
  x.click(1);
  EXPECT_EQ(tolvi.process().wait_for_exit(kExitSeconds), 0);
  root.reset();

  // Started with an empty command line, the saver leaves the cursor shown.
  tolvi.start({});
  ASSERT_TRUE(saver_shown(x));
  x.move_pointer(200, 150);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(x.cursor_hidden());
  x.key("a");
  EXPECT_EQ(tolvi.process().wait_for_exit(kExitSeconds), 0);
}

TEST(WineSaver, ASecondStartEndsAtOnceBesideARunningSaverOrTheSettingsDialog) {
  XServer& x = wine_x();
  WineTolvi first;
  first.start({"/s"});
  ASSERT_TRUE(saver_shown(x));
  WineTolvi second;
  second.start({"/s"});
  EXPECT_EQ(second.process().wait_for_exit(kExitSeconds), 0)
      << "the first saver " << (first.process().running() ? "runs" : "has ended");
  EXPECT_EQ(x.find_windows(kCaption).size(), 1u)
      << "the first saver " << (first.process().running() ? "runs" : "has ended") << ", the second "
      << (second.process().running() ? "runs" : "has ended");
  x.key("Escape");
  ASSERT_EQ(first.process().wait_for_exit(kExitSeconds), 0);

  // A window captioned as the settings dialog keeps the saver from starting.
  WineProcess dialog;
  dialog.start(preview_host_program(), {"200", "100", "Tolviの設定"});
  ASSERT_TRUE(dialog.read_line(kStartSeconds).has_value());
  WineTolvi third;
  third.start({"/s"});
  EXPECT_EQ(third.process().wait_for_exit(kExitSeconds), 0);
  EXPECT_TRUE(x.find_windows(kCaption).empty());
}

TEST(WineSaver, AnyOtherSwitchEndsAtOnceWithoutAWindow) {
  XServer& x = wine_x();
  for (const char* args : {"/a", "s"}) {
    SCOPED_TRACE(args);
    WineTolvi tolvi;
    tolvi.start({args});
    EXPECT_EQ(tolvi.process().wait_for_exit(kExitSeconds), 0);
    EXPECT_TRUE(x.find_windows(kCaption).empty());
  }
}

TEST(WineSaver, ReadsACodePage932SettingsFileWithAJapaneseFolderName) {
  XServer& x = wine_x();
  TempDir root;
  const std::string folder = root.path() + "/写真フォルダ";
  std::filesystem::create_directory(folder);
  std::ofstream(folder + "/only.bmp", std::ios::binary)
      << solid_bmp(kPictureSide, kPictureSide, 0xFFFF00);
  WineTolvi tolvi;
  const std::string bytes = to_cp932(saver_ini(folder));
  ASSERT_NE(bytes, saver_ini(folder));  // the file really is in code page 932
  tolvi.write_ini_bytes(bytes);
  tolvi.start({"/s"});
  ASSERT_TRUE(saver_shown(x));
  EXPECT_TRUE(x.wait_until([&] { return dominant_colour(x) == 0xFFFF00; }, kStartSeconds));
  x.key("a");
  EXPECT_EQ(tolvi.process().wait_for_exit(kExitSeconds), 0);
}

TEST(WineSaver, AnotherProgramTakingTheActivationEndsTheSaverStartedWithS) {
  XServer& x = wine_x();
  for (const bool s_switch : {true, false}) {
    SCOPED_TRACE(s_switch ? "/s" : "no switch");
    WineTolvi tolvi;
    tolvi.start(s_switch ? std::vector<std::string>{"/s"} : std::vector<std::string>{});
    ASSERT_TRUE(saver_shown(x));
    WineProcess other;
    other.start(preview_host_program(), {"200", "100", "Another program"});
    ASSERT_TRUE(other.read_line(kStartSeconds).has_value());
    other.send("activate");
    ASSERT_EQ(other.read_line(kStartSeconds), "active");
    if (s_switch) {
      EXPECT_EQ(tolvi.process().wait_for_exit(kExitSeconds), 0);
    } else {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      EXPECT_TRUE(tolvi.process().running());
      x.move_pointer(600, 450);  // on the saver, away from the other program's window
      x.click(1);
      EXPECT_EQ(tolvi.process().wait_for_exit(kExitSeconds), 0);
    }
    other.send("quit");
    other.wait_for_exit(kExitSeconds);
  }
}

TEST(WineSaver, AChangeOfTheScreenSizeResizesTheShowOverTheWholeNewScreen) {
  XServer& x = wine_x();
  TempDir pictures;
  pictures.write("only.bmp", solid_bmp(64, 48, 0x00FF00));  // the screens' shape
  WineTolvi tolvi;
  std::string ini = saver_ini(pictures.path());
  ini.replace(ini.find("ｲﾝﾀｰﾊﾞﾙ= 1"), std::string("ｲﾝﾀｰﾊﾞﾙ= 1").size(), "ｲﾝﾀｰﾊﾞﾙ= 60");
  tolvi.write_ini_bytes(to_cp932(ini));
  // A virtual desktop, whose size follows the display mode a program sets.
  const std::string desktop = "tolvi-screen-change,640x480";
  tolvi.start_in_desktop(desktop, {"/s"});
  ASSERT_TRUE(saver_shown(x));
  ASSERT_TRUE(x.wait_until([&] { return x.pixel(320, 240) == 0x00FF00; }, kStartSeconds));
  // The share of green in the strips right of and below the old screen.
  const auto new_strips_green = [&] {
    const Capture shot = x.capture();
    int green = 0, all = 0;
    for (int y = 0; y < shot.height; ++y)
      for (int px = 0; px < shot.width; ++px) {
        if (px < 640 && y < 480) continue;
        ++all;
        green += shot.pixels[static_cast<std::size_t>(y) * shot.width + px] == 0x00FF00;
      }
    return all > 0 ? static_cast<double>(green) / all : 0.0;
  };
  EXPECT_LT(new_strips_green(), 0.1);
  WineProcess change;
  change.start("explorer", {"/desktop=" + desktop, windows_path(preview_host_program()),
                            "--display", "800", "600"});
  ASSERT_EQ(change.read_line(kStartSeconds), "0");
  // The window takes the new size and the picture, full-screen size, the new screen.
  EXPECT_TRUE(x.wait_until(
      [&] {
        const auto windows = x.find_windows(kCaption);
        return !windows.empty() && x.geometry(windows.front()).width == 800 &&
               x.geometry(windows.front()).height == 600 && new_strips_green() > 0.8;
      },
      kStartSeconds))
      << new_strips_green();
  x.key("a");
  EXPECT_TRUE(saver_gone(x));
}

}  // namespace
}  // namespace tolvi::e2e
