// tolvi.scr on two monitors under Wine, the primary one right of the other (so
// the other lies at negative coordinates for Windows): the show on the primary,
// the background over the other, and a click on either ending the saver. Wine
// reads such monitors through Xinerama when told not to use XRandR: this test
// has an X server and a prefix of its own, set up so.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../e2e/picture_files.h"
#include "wine_session.h"

namespace tolvi::e2e {
namespace {

constexpr double kStartSeconds = 20.0;
constexpr double kExitSeconds = 5.0;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

// An X server of 1280 x 480 as two monitors, the primary the right half, and a
// Wine prefix that reads them through Xinerama.
class TwoMonitors : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(wine_.ready()); }

  PrivateWine wine_{1280,
                    480,
                    "monitors",
                    {"'HKCU\\Software\\Wine\\X11 Driver' /v UseXRandR /d N"},
                    {{640, 0, 640, 480}, {0, 0, 640, 480}}};
  XServer& x_ = wine_.x();
};

TEST_F(TwoMonitors, TheShowIsOnThePrimaryTheOtherIsCoveredAndAClickOnEitherEndsIt) {
  TempDir pictures;
  pictures.write("only.bmp", solid_bmp(64, 48, kGreen));
  WineProcess monitors;
  monitors.start(preview_host_program(), {"--monitors"});
  EXPECT_EQ(monitors.read_line(kStartSeconds), "0 0 640 480 1");
  EXPECT_EQ(monitors.read_line(kStartSeconds), "-640 0 0 480 0");
  for (const int click_x : {100, 1000}) {
    SCOPED_TRACE(click_x);
    WineTolvi tolvi;
    tolvi.write_ini_bytes(to_cp932("[Section]\r\n画像のﾌｫﾙﾀﾞ=" + windows_path(pictures.path()) +
                                   "\r\n画像のｻｲｽﾞ= 3\r\n背景色= 16711680\r\nｲﾝﾀｰﾊﾞﾙ= 10\r\n"));
    tolvi.start({"/s"});
    // The picture, full-screen size, fills the primary monitor; the other is background.
    ASSERT_TRUE(
        x_.wait_until([&] { return x_.pixel(960, 240) == kGreen && x_.pixel(320, 240) == kBlue; },
                      kStartSeconds));
    const Capture left = x_.capture(0, 0, 640, 480);
    int not_background = 0;
    for (const uint32_t p : left.pixels) not_background += p != kBlue;
    EXPECT_EQ(not_background, 0);
    x_.move_pointer(click_x, 240);
    x_.click(1);
    EXPECT_EQ(tolvi.process().wait_for_exit(kExitSeconds), 0);
  }
}

}  // namespace
}  // namespace tolvi::e2e
