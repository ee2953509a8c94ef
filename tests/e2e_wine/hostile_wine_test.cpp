// Hostile pictures under Wine: metafiles that crash the system's decoder and
// pictures that take it forever are failed loads in a decoder process of their
// own; the show goes on, no error box comes up, and a key during such a load ends
// the saver and its decoder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../../tools/hostile_pictures.h"
#include "../e2e/picture_files.h"
#include "wine_session.h"

namespace tolvi::e2e {
namespace {

constexpr const char* kCaption = "Tolvi_AA";
constexpr double kStartSeconds = 20.0;
constexpr double kExitSeconds = 5.0;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlack = 0x000000;

std::string text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Sequential order, full-screen size, one-second change-overs.
std::string saver_ini(const std::string& folder) {
  return "[Section]\r\n画像のﾌｫﾙﾀﾞ=" + windows_path(folder) +
         "\r\n画像処理方法= 0\r\n画像のｻｲｽﾞ= 3\r\n背景色= 0\r\nｲﾝﾀｰﾊﾞﾙ= 1\r\n";
}

// Wine's crash box for a program of this prefix.
bool crash_box_shown() {
  for (const int pid : processes_with("winedbg", "")) {
    std::string environment = proc_text("/proc/" + std::to_string(pid) + "/environ");
    if (environment.find("WINEPREFIX=" TOLVI_WINE_PREFIX) != std::string::npos) return true;
  }
  return false;
}

// Whether most of the screen shows `colour`.
bool screen_shows(XServer& x, uint32_t colour) {
  const Capture shot = x.capture();
  std::size_t count = 0;
  for (const uint32_t p : shot.pixels) count += p == colour;
  return count > shot.pixels.size() / 2;
}

TEST(WineHostileFiles, CrashingMetafilesAreFailedLoadsAndTheShowGoesOnWithoutAnErrorBox) {
  XServer& x = wine_x();
  TempDir pictures;
  pictures.write("a.bmp", solid_bmp(64, 64, kGreen));
  pictures.write("b-counts.wmf", text(hostile::lying_counts()));
  pictures.write("c-polyline.wmf", text(hostile::truncated_polyline()));
  pictures.write("d-polypolygon.wmf", text(hostile::lying_polypolygon()));
  WineTolvi tolvi;
  tolvi.write_ini_bytes(to_cp932(saver_ini(pictures.path())));
  tolvi.start({"/s"});
  ASSERT_TRUE(x.wait_until([&] { return screen_shows(x, kGreen); }, kStartSeconds));
  // Round the whole folder and back to the green picture: the three metafiles in
  // between were loads that failed, each shown as background.
  ASSERT_TRUE(x.wait_until([&] { return screen_shows(x, kBlack); }, kStartSeconds));
  ASSERT_TRUE(x.wait_until([&] { return screen_shows(x, kGreen); }, kStartSeconds));
  EXPECT_TRUE(tolvi.process().running());
  EXPECT_FALSE(crash_box_shown());
  x.key("a");
  EXPECT_EQ(tolvi.process().wait_for_exit(kExitSeconds), 0);
}

TEST(WineHostileFiles, AKeyDuringAnEndlessFirstLoadEndsTheSaverAndItsDecoder) {
  XServer& x = wine_x();
  TempDir pictures;
  pictures.write("endless.wmf", text(hostile::endless_rectangles()));
  WineTolvi tolvi;
  tolvi.write_ini_bytes(to_cp932(saver_ini(pictures.path())));
  tolvi.start({"/s"});
  // The window is up while the first picture still decodes.
  ASSERT_TRUE(
      x.wait_until([&] { return !x.find_windows(kCaption).empty() && !decoders_of(tolvi).empty(); },
                   kStartSeconds));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_FALSE(decoders_of(tolvi).empty());
  x.key("a");
  EXPECT_EQ(tolvi.process().wait_for_exit(kExitSeconds), 0);
  EXPECT_TRUE(x.wait_until([&] { return decoders_of(tolvi).empty(); }, kExitSeconds));
  EXPECT_FALSE(crash_box_shown());
}

}  // namespace
}  // namespace tolvi::e2e
