// tolvi.scr on two monitors under Wine, the primary one right of the other (so
// the other lies at negative coordinates for Windows): the show on the primary,
// the background over the other, and a click on either ending the saver. Wine
// reads such monitors through Xinerama when told not to use XRandR: this test
// has an X server and a prefix of its own, set up so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "../e2e/picture_files.h"
#include "wine_session.h"

namespace tolvi::e2e {
namespace {

constexpr const char* kPrefixScript = TOLVI_SOURCE_DIR "/scripts/wine-prefix";
constexpr const char* kPrefix = TOLVI_WINE_PREFIX "-monitors";
constexpr double kStartSeconds = 20.0;
constexpr double kExitSeconds = 5.0;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

bool run(const std::string& command) {
  return std::system((command + " </dev/null >/dev/null 2>&1").c_str()) == 0;
}

// An X server of 1280 x 480 as two monitors, the primary the right half, and a
// Wine prefix that reads them through Xinerama; the session's own are set aside
// meanwhile.
class TwoMonitors : public ::testing::Test {
 protected:
  void SetUp() override {
    x_.set_monitors({{640, 0, 640, 480}, {0, 0, 640, 480}});
    const std::string start = std::string(kPrefixScript) + " start " + kPrefix;
    ASSERT_TRUE(run(start));
    ASSERT_TRUE(run("wine reg add 'HKCU\\Software\\Wine\\X11 Driver' /v UseXRandR /d N /f"));
    // The monitors are read when the prefix's desktop starts: start it afresh.
    ASSERT_TRUE(run(std::string(kPrefixScript) + " stop " + kPrefix));
    ASSERT_TRUE(run(start));
  }
  void TearDown() override { run(std::string(kPrefixScript) + " stop " + kPrefix); }

  XServer x_{1280, 480};
  ScopedVariable display_{"DISPLAY", x_.display_name()};
  ScopedVariable prefix_{"WINEPREFIX", kPrefix};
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
