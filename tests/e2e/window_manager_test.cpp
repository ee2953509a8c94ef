// The saver and the settings dialog with a real window manager (openbox) and
// without one: the saver above a panel and over every monitor, the dialog's
// client area centred at its size, and the manager's close box.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "picture_files.h"
#include "saver_run.h"
#include "window_manager.h"

namespace tolvi::e2e {
namespace {

constexpr uint32_t kPanelColour = 0x804020;
constexpr int kPanelHeight = 24;
constexpr const char* kDialogCaption = "Tolviの設定";

class Managed : public testing::TestWithParam<bool> {};

// Two monitors side by side, the left one primary, a panel along the top.
TEST_P(Managed, TheSaverCoversThePanelAndEveryMonitor) {
  SaverRun run(800, 480);
  run.x.set_monitors({{0, 0, 400, 480}, {400, 0, 400, 480}});
  std::unique_ptr<WindowManager> manager;
  if (GetParam()) manager = std::make_unique<WindowManager>(run.x);
  create_top_panel(run.x, 800, kPanelHeight, kPanelColour);
  ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(200, 5) == kPanelColour; }, 5.0));
  run.add_picture("p.bmp", solid_bmp(100, 60, kGreen));
  run.start({{kKeySize, "2"}});
  ASSERT_TRUE(run.window_shown());
  const auto g = run.x.geometry(run.x.find_windows("Tolvi_AA").front());
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(g.width, 800);
  EXPECT_EQ(g.height, 480);
  // The picture centred on the primary monitor, the background over the rest,
  // the panel's strip included.
  ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(200, 240) == kGreen; }, 10.0));
  ASSERT_TRUE(run.x.wait_until(
      [&] { return run.x.pixel(200, 5) == kBlue && run.x.pixel(600, 5) == kBlue; }, 5.0));
  const Rect picture{150, 210, 100, 60};
  const Capture screen = run.x.capture();
  int wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 800; ++x) wrong += !picture.contains(x, y) && screen.at(x, y) != kBlue;
  EXPECT_EQ(wrong, 0);
  run.x.key("a");
  EXPECT_EQ(run.tolvi.wait_for_exit(5.0), 0);
}

// On one screen and on the primary of two monitors (the right one here).
TEST_P(Managed, TheDialogsClientAreaIsCentredAtItsSize) {
  struct Case {
    const char* name;
    std::vector<XServer::Monitor> monitors;
    int primary_left;  // of the 1024 x 768 monitor it is centred on
  };
  const Case cases[] = {{"one screen", {}, 0},
                        {"two monitors", {{1024, 0, 1024, 768}, {0, 0, 1024, 768}}, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XServer x(c.monitors.empty() ? 1024 : 2048, 768);
    if (!c.monitors.empty()) x.set_monitors(c.monitors);
    std::unique_ptr<WindowManager> manager;
    if (GetParam()) manager = std::make_unique<WindowManager>(x);
    Program tolvi;
    tolvi.start({"/c"}, x.display_name());
    ASSERT_TRUE(x.wait_until([&] { return !x.find_windows(kDialogCaption).empty(); }, 10.0))
        << tolvi.stderr_text();
    const WindowId dialog = x.find_windows(kDialogCaption).front();
    const int want_x = c.primary_left + (1024 - 533) / 2, want_y = (768 - 425) / 2;
    // A manager may settle the frame after mapping: wait for the final place.
    XServer::Geometry g;
    x.wait_until(
        [&] {
          g = x.geometry(dialog);
          return g.x == want_x && g.y == want_y;
        },
        5.0);
    EXPECT_EQ(g.width, 533);
    EXPECT_EQ(g.height, 425);
    EXPECT_EQ(g.x, want_x);
    EXPECT_EQ(g.y, want_y);
    tolvi.kill();
  }
}

// The close button at the right end of openbox's title bar.
TEST(Managed, TheManagersCloseBoxClosesTheDialog) {
  XServer x(1024, 768);
  WindowManager manager(x);
  Program tolvi;
  const std::string file = "[Section]\nｲﾝﾀｰﾊﾞﾙ=20\n";
  tolvi.write_ini_bytes(file);
  tolvi.start({"/c"}, x.display_name());
  ASSERT_TRUE(x.wait_until([&] { return !x.find_windows(kDialogCaption).empty(); }, 10.0));
  const WindowId dialog = x.find_windows(kDialogCaption).front();
  const auto client = x.geometry(dialog);
  const auto frame = x.geometry(manager.frame_of(dialog));
  const int title_bar = client.y - frame.y;
  ASSERT_GT(title_bar, 8);
  x.move_pointer(frame.x + frame.width - title_bar / 2 - 2, frame.y + title_bar / 2);
  x.click(1);
  EXPECT_EQ(tolvi.wait_for_exit(5.0), 0);
  EXPECT_EQ(tolvi.read_ini(), file);  // closing saves nothing
}

INSTANTIATE_TEST_SUITE_P(WindowManager, Managed, testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "Openbox" : "NoManager");
});

}  // namespace
}  // namespace tolvi::e2e
