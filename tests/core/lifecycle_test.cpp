/*
 * Starts and ends a saver against a scripted host and reads back what it did. Each test fills the
 * rig's settings, pictures or desktop first, then calls Load, which works from them, and checks
 * the host's recorded calls, the placements and the surfaces. The end of the process arrives as a
 * thrown ProcessEnded, so the state it leaves can still be checked.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "saver_rig.h"

namespace tolvi {
namespace {

using testing::Placement;
using testing::ProcessEnded;
using testing::SaverRig;

TEST(Lifecycle, LoadShowsTheBackgroundBeforeThePictureLoadsAndStartsTheTimersLast) {
  SaverRig rig;
  rig.settings.Back_Color = 0x00563412;
  rig.add_pictures({{1000, 900}});
  // The window is up (in the background colour) while the first picture loads, and a
  // key then ends the saver.
  std::vector<std::string> calls_during_load;
  // Copies the call list in the middle of Load, since the list keeps growing afterwards.
  rig.loader.on_load = [&] { calls_during_load = rig.host.calls; };
  rig.screen.Load();
  EXPECT_EQ(calls_during_load,
            (std::vector<std::string>{"set_window_background", "place_display", "show_window"}));
  EXPECT_EQ(rig.host.calls,
            (std::vector<std::string>{"set_window_background", "place_display", "show_window",
                                      "place_display", "enable_timers"}));
  // The width goes from 1000 to 640, so the height is 900 * 0.64 = 576; centred on 1024 x 768 that
  // leaves 192 at the left and 96 at the top.
  EXPECT_EQ(rig.host.placements.back(), (Placement{192, 96, 640, 576}));
  // Back_Color keeps red in its lowest byte: 0x00563412 gives red 0x12, green 0x34, blue 0x56.
  const Pixel back = rgb(0x12, 0x34, 0x56);
  EXPECT_TRUE(std::all_of(rig.screen.Display.pixels().begin(), rig.screen.Display.pixels().end(),
                          [&](Pixel p) { return p == back; }));
  EXPECT_EQ(rig.screen.Effect_Pos, 1);
  // Compared exactly: the value equals 3.1456 / 180, and pi / 180 (about 0.0174533) would fail
  // here.
  EXPECT_EQ(rig.screen.Deg_Rad, 0.017475555555555557);
  EXPECT_EQ(rig.screen.Phase, 0);
  EXPECT_TRUE(rig.screen.Run_Flag);
  EXPECT_EQ(rig.screen.Pic_W, 640);
  EXPECT_EQ(rig.screen.Pic_H, 576);
}

TEST(Lifecycle, AKeyWhileTheFirstPictureLoadsEndsTheSaver) {
  SaverRig rig;
  rig.add_pictures({{100, 90}});
  // The key arrives inside the loader's call, so the exception has to pass out through Load.
  rig.loader.on_load = [&] { rig.screen.KeyDown(); };
  EXPECT_THROW(rig.screen.Load(), ProcessEnded);
  EXPECT_FALSE(rig.screen.Run_Flag);
  EXPECT_EQ(rig.host.calls.back(), "end_process");
}

struct SnapshotCase {
  int16_t mode;
  Placement display;
};

TEST(Lifecycle, WithoutPicturesTheDesktopIsStretchedIntoMaster) {
  // Each place is centred on the 1024 x 768 screen: for mode 1, (1024 - 800) / 2 = 112 and (768 -
  // 600) / 2 = 84.
  const SnapshotCase cases[] = {{0, {192, 144, 640, 480}},
                                {1, {112, 84, 800, 600}},
                                {2, {0, 0, 1024, 768}},
                                {3, {0, 0, 1024, 768}}};
  for (const SnapshotCase& c : cases) {
    SCOPED_TRACE(c.mode);
    SaverRig rig;
    rig.settings.Size_Mode = c.mode;
    rig.host.desktop = testing::numbered(1024, 768);
    rig.screen.Load();
    EXPECT_EQ(rig.host.placements.back(), c.display);
    // The snapshot is taken before the window shows.
    const auto& calls = rig.host.calls;
    // A capture that never happened gives end(), which is less than nothing, so that fails too.
    EXPECT_LT(std::find(calls.begin(), calls.end(), "capture_desktop"),
              std::find(calls.begin(), calls.end(), "show_window"));
    const Surface& master = rig.screen.Master;
    EXPECT_EQ(master.at(0, 0), rig.host.desktop.at(0, 0));
    // The whole screen goes in: the last pixel comes from the screen's last pixel.
    EXPECT_EQ(master.at(master.width() - 1, master.height() - 1), rig.host.desktop.at(1023, 767));
  }
}

TEST(Lifecycle, FailedCaptureLeavesBackgroundAtTheTargetSize) {
  SaverRig rig;
  rig.host.capture_ok = false;
  rig.settings.Back_Color = 0x0000FF00;
  rig.screen.Load();
  EXPECT_EQ(rig.screen.Master.width(), 640);
  EXPECT_TRUE(std::all_of(rig.screen.Master.pixels().begin(), rig.screen.Master.pixels().end(),
                          [](Pixel p) { return p == rgb(0, 255, 0); }));
}

TEST(Lifecycle, AnyKeyOrClickEndsAndShowsTheCursorOnlyInSMode) {
  for (bool s_mode : {true, false}) {
    for (bool key : {true, false}) {
      SaverRig rig;
      Tolvi_A screen(rig.settings, rig.host, rig.loader, rig.random, s_mode);
      // The count starts at a value other than the host's answer, so the checks below can tell
      // whether the answer was stored.
      rig.settings.Cursor_Count = -1;
      rig.host.cursor_result = 0;
      screen.Load();
      // Drops the calls made by Load, leaving only those of the ending to compare.
      rig.host.calls.clear();
      EXPECT_THROW(key ? screen.KeyDown() : screen.MouseDown(), ProcessEnded);
      EXPECT_FALSE(screen.Run_Flag);
      if (s_mode) {
        EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"show_cursor -1", "end_process"}));
        EXPECT_EQ(rig.settings.Cursor_Count, 0);
      } else {
        EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"end_process"}));
        EXPECT_EQ(rig.settings.Cursor_Count, -1);
      }
    }
  }
}

}  // namespace
}  // namespace tolvi
