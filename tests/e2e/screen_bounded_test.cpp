// The saver's memory follows the screen, not the picture, and no input is lost while a
// picture loads: a picture of a hundred million pixels in its own size, and a first
// picture that takes seconds to decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "picture_files.h"
#include "platform/process_loader.h"
#include "saver_run.h"
#include "startup/settings_keys.h"
#include "support/picture_bytes.h"

namespace tolvi::e2e {
namespace {

constexpr double kKeyExitSeconds = 0.5;  // at most 100 ms when idle; generous under load
constexpr double kPeakLimitMb = 150.0;

std::string text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// A GIF of a few dozen bytes on a 10000 x 10000 canvas.
std::string gif_bomb() {
  return text(testing::gif(4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, -1, 1, 10000, 10000));
}

// A field of /proc/PID/status in megabytes; 0 when it cannot be read.
double status_mb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024;
  }
  return 0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool decoder_running(SaverRun& run) {
  return !child_processes(run.tolvi.pid()).empty();
}

// True once `count` decoders have each been seen running and then gone, told apart
// by process id: one may start the moment the one before ends (the next picture
// read ahead), so a gap between them need not be seen. Each is given as long as
// the program gives a decode (on a busy machine this picture's take many seconds).
bool decoders_come_and_go(SaverRun& run, size_t count) {
  std::set<pid_t> seen;
  return run.x.wait_until(
      [&] {
        const std::vector<pid_t> now = child_processes(run.tolvi.pid());
        seen.insert(now.begin(), now.end());
        size_t gone = 0;
        for (const pid_t pid : seen) gone += std::find(now.begin(), now.end(), pid) == now.end();
        return gone >= count;
      },
      (kDecodeSeconds + kStartSeconds) * static_cast<double>(count));
}

TEST(ScreenBounded, AHundredMillionPixelGifInOwnSizeKeepsTheSaverSmallAndAKeyEndsIt) {
  SaverRun run(1920, 1080);
  run.add_picture("bomb.gif", gif_bomb());
  run.start({{kKeyOrder, "0"}, {kKeySize, "2"}, {kKeyInterval, "1"}});
  ASSERT_TRUE(run.window_shown());
  // One picture at interval 1: staged afresh every second. Three decodes, each
  // decoder's start and end seen.
  ASSERT_TRUE(decoders_come_and_go(run, 3));
  const double peak = status_mb(run.tolvi.pid(), "VmHWM");
  std::printf("saver peak with a 10000 x 10000 GIF at 1920 x 1080: %.1f MB\n", peak);
  EXPECT_GT(peak, 0.0);
  EXPECT_LT(peak, kPeakLimitMb);
  // A key while the next one loads ends it.
  ASSERT_TRUE(run.x.wait_until([&] { return decoder_running(run); }, kStartSeconds));
  const auto pressed = std::chrono::steady_clock::now();
  run.x.key("a");
  EXPECT_EQ(run.tolvi.wait_for_exit(kQuickExitSeconds), 0);
  const double exit_seconds = seconds_since(pressed);
  std::printf("key to exit while it loads: %.0f ms\n", exit_seconds * 1000);
  EXPECT_LT(exit_seconds, kKeyExitSeconds);
}

TEST(ScreenBounded, TheWindowShowsTheBackgroundWhileASlowFirstPictureLoadsAndAKeyEndsIt) {
  SaverRun run(640, 480);
  // 10000 x 10000 drawn by a 102-byte WMF: seconds of decoding.
  run.add_picture("a.wmf", text(testing::placeable_wmf(10000, 10000, 96)));
  const auto started = std::chrono::steady_clock::now();
  run.start({{kKeySize, "0"}, {kKeyInterval, "60"}});
  ASSERT_TRUE(run.x.wait_until(
      [&] { return !run.x.find_windows(kCaption).empty() && run.x.pixel(320, 240) == kBlue; },
      kStartSeconds));
  const double shown_seconds = seconds_since(started);
  std::printf("window up in the background colour %.0f ms after the start\n", shown_seconds * 1000);
  // Up while the first picture still decodes (its decoder may start just after the window).
  ASSERT_TRUE(run.x.wait_until([&] { return decoder_running(run); }, kStartSeconds));
  EXPECT_EQ(run.x.pixel(320, 240), kBlue);
  const auto pressed = std::chrono::steady_clock::now();
  run.x.key("a");
  EXPECT_EQ(run.tolvi.wait_for_exit(kQuickExitSeconds), 0);
  const double exit_seconds = seconds_since(pressed);
  std::printf("key to exit during the first load: %.0f ms\n", exit_seconds * 1000);
  EXPECT_LT(exit_seconds, kKeyExitSeconds);
}

TEST(ScreenBounded, APictureLargerThanTheScreenShowsItsMiddleWavedAsAWholeOneWould) {
  // 1000 x 800 on 320 x 240, held only in part: centred at (-340, -280), every pixel on
  // the screen comes from within the effects' largest displacement (100) of the
  // picture's own pixel there.
  SaverRun run(320, 240);
  run.add_picture("p.bmp", bmp_bytes(1000, 800, position_colour));
  run.start({{kKeySize, "2"}, {kKeyInterval, "60"}});
  ASSERT_TRUE(run.window_shown());
  ASSERT_TRUE(run.x.wait_until([&] { return is_position_colour(run.x.pixel(160, 120)); }, 10));
  for (int sample = 0; sample < 5; ++sample) {
    const Capture screen = run.x.capture(0, 0, 320, 240);
    int pictured = 0;
    for (int y = 0; y < 240; y += 7) {
      for (int x = 0; x < 320; x += 7) {
        const uint32_t c = screen.at(x, y);
        if (!is_position_colour(c)) continue;
        ++pictured;
        ASSERT_LE(std::abs(position_x(c) - (x + 340)), 100) << x << "," << y;
        ASSERT_LE(std::abs(position_y(c) - (y + 280)), 100) << x << "," << y;
      }
    }
    EXPECT_GT(pictured, 46 * 35 / 2);  // the picture, not the background, fills the screen
    pause_ms(150);
  }
  run.x.key("a");
  EXPECT_EQ(run.tolvi.wait_for_exit(kQuickExitSeconds), 0);
}

}  // namespace
}  // namespace tolvi::e2e
