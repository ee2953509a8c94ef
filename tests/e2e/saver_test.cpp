// The saver screen of the real program: the window over the screen, the
// pictures and the desktop snapshot where they belong, the change-over,
// input, the cursor and the instance test, all read back from the screen.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <chrono>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "picture_files.h"
#include "platform/surface.h"
#include "saver_run.h"
#include "startup/settings_keys.h"
#include "window_mapping.h"

namespace tolvi::e2e {
namespace {

// ---------------------------------------------------------------------------
// Pictures: placed where the staging puts them, over the background, moving.

struct PlacementCase {
  // Also becomes the last part of the test's name, where GoogleTest accepts only letters, digits
  // and underscores.
  const char* name;
  int screen_w, screen_h;
  int picture_w, picture_h;
  // Written to the settings file under kKeySize.
  int size_mode;
  Rect display;  // where Display lies on the screen
};

// GoogleTest finds this by the type's namespace and uses it to name the case in messages; without
// it the struct would be printed as raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* out) {
  *out << c.name;
}

class PicturePlacement : public testing::TestWithParam<PlacementCase> {};

// What one shot of the screen shows around and inside Display.
struct PlacementShot {
  int wrong_outside = 0;  // not background outside Display
  int wrong_inside = 0;   // neither background nor a pixel of the picture inside it
  // Which edges of Display show picture pixels (within kStrip pixels of the edge).
  bool left = false, right = false, top = false, bottom = false;
};

// Sorts the pixels of a whole-screen capture. Outside Display only background is right. Inside,
// background is allowed, and any other pixel must name a place in the picture: 0x801407 decodes to
// x = 5, y = 7 and belongs to a 200 x 100 picture, while x = 250 would not. Whether a pixel is at
// its proper place is not judged, since the picture moves.
PlacementShot read_placement(const Capture& screen, const PlacementCase& c) {
  // For a Display 200 wide at x = 220, the left strip is 220 to 223 and the right one 416 to 419.
  constexpr int kStrip = 4;
  const Rect& d = c.display;
  PlacementShot shot;
  for (int y = 0; y < c.screen_h; ++y) {
    for (int x = 0; x < c.screen_w; ++x) {
      const uint32_t p = screen.at(x, y);
      if (!d.contains(x, y)) {
        shot.wrong_outside += p != kBlue;
        continue;
      }
      if (p == kBlue) continue;
      const bool from_picture =
          is_position_colour(p) && position_x(p) < c.picture_w && position_y(p) < c.picture_h;
      shot.wrong_inside += !from_picture;
      // A foreign pixel must not count as the picture reaching an edge.
      if (!from_picture) continue;
      shot.left |= x < d.left + kStrip;
      shot.right |= x >= d.left + d.width - kStrip;
      shot.top |= y < d.top + kStrip;
      shot.bottom |= y >= d.top + d.height - kStrip;
    }
  }
  return shot;
}

TEST_P(PicturePlacement, CentredOverTheBackgroundAndMoving) {
  const PlacementCase& c = GetParam();
  SaverRun run(c.screen_w, c.screen_h);
  // Each picture pixel carries its own coordinates, which is what lets read_placement recognise it
  // on the screen.
  run.add_picture("p.bmp", bmp_bytes(c.picture_w, c.picture_h, position_colour));
  run.start({{kKeySize, std::to_string(c.size_mode)}});
  ASSERT_TRUE(run.window_shown());
  const auto window = run.x.find_windows(kCaption).front();
  const auto g = run.x.geometry(window);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(g.width, c.screen_w);
  EXPECT_EQ(g.height, c.screen_h);

  // Gathered over all shots, because a moving picture need not touch all four edges in a single
  // one.
  bool left = false, right = false, top = false, bottom = false;
  std::vector<uint32_t> previous;
  int changes = 0;
  for (int shot = 0; shot < 8; ++shot) {
    pause_ms(150);
    const Capture screen = run.x.capture();
    const PlacementShot seen = read_placement(screen, c);
    EXPECT_EQ(seen.wrong_outside, 0) << "shot " << shot;
    EXPECT_EQ(seen.wrong_inside, 0) << "shot " << shot;
    left |= seen.left;
    right |= seen.right;
    top |= seen.top;
    bottom |= seen.bottom;
    // The first shot has nothing to be compared with, so eight shots give seven comparisons, of
    // which at least five must differ.
    if (!previous.empty() && previous != screen.pixels) ++changes;
    previous = screen.pixels;
  }
  EXPECT_TRUE(left && right && top && bottom)
      << "edges reached: " << left << right << top << bottom;
  EXPECT_GE(changes, 5);  // the picture moves from frame to frame
  run.x.key("space");
  EXPECT_EQ(run.tolvi.wait_for_exit(kQuickExitSeconds), 0);
}

// Display is centred, with halves rounded down: (640 - 200) / 2 = 220 for OwnSize, and 439 / 2 =
// 219 for the odd width 201. The fitted cases keep the aspect ratio: 200 x 100 grows by 3.2 to 640
// x 320 with 80 above it, 300 x 400 by 1.5 to 450 x 600 with 175 to the left, and 200 x 100 by 4
// to 800 x 400 with 100 above it.
INSTANTIATE_TEST_SUITE_P(
    Saver, PicturePlacement,
    testing::Values(PlacementCase{"OwnSize", 640, 480, 200, 100, 2, {220, 190, 200, 100}},
                    PlacementCase{
                        "OwnSizeOddDifference", 640, 480, 201, 101, 2, {219, 189, 201, 101}},
                    PlacementCase{"Fit640Wide", 640, 480, 200, 100, 0, {0, 80, 640, 320}},
                    PlacementCase{"Fit800Tall", 800, 600, 300, 400, 1, {175, 0, 450, 600}},
                    PlacementCase{"FullScreen", 800, 600, 200, 100, 3, {0, 100, 800, 400}},
                    PlacementCase{"LargerThanTheScreen", 320, 240, 400, 300, 2, {0, 0, 320, 240}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Change-over: the catalogue's order, one picture per tick, and a picture
// that cannot be read.

TEST(Saver, SequentialOrderFollowsTheSortedCatalogueOnePicturePerTick) {
  SaverRun run(640, 480);
  // Sorted by code unit: "C.bmp" < "a.bmp" < "b.bmp".
  run.add_picture("b.bmp", solid_bmp(300, 200, kGreen));
  run.add_picture("C.bmp", solid_bmp(300, 200, kYellow));
  run.add_picture("a.bmp", solid_bmp(300, 200, kMagenta));
  // Order 0 is the sequential one, size 2 the picture's own size, and the interval is 1 second.
  run.start({{kKeyOrder, "0"}, {kKeySize, "2"}, {kKeyInterval, "1"}});
  ASSERT_TRUE(run.window_shown());
  const auto started = std::chrono::steady_clock::now();
  // Five runs take the show through all three pictures and back round to the second. Background is
  // skipped, so a moment of blue at the centre neither counts nor splits a run, as the next colour
  // is compared with the last one recorded.
  const std::vector<uint32_t> runs = run.colour_runs(320, 240, 5, kBlue, 15.0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(runs, (std::vector<uint32_t>{kYellow, kMagenta, kGreen, kYellow, kMagenta}));
  // Four change-overs at one a second (with room for a loaded machine).
  EXPECT_GT(seconds, 3.0);
  // Below the 15 s that colour_runs may take, so a slow show that still gets through its five runs
  // fails here and not on the list of colours.
  EXPECT_LT(seconds, 9.0);
}

TEST(Saver, AnUnreadablePictureGivesOneIntervalOfBackgroundAndTheShowGoesOn) {
  SaverRun run(640, 480);
  run.add_picture("a.bmp", solid_bmp(300, 200, kGreen));
  // Has the signature of a BMP but no valid header after it, so the file can be found and opened
  // but not decoded.
  run.add_picture("b.bmp", "BM this is not a picture");
  run.add_picture("c.bmp", solid_bmp(300, 200, kYellow));
  run.start({{kKeyOrder, "0"}, {kKeySize, "2"}, {kKeyInterval, "1"}});
  ASSERT_TRUE(run.window_shown());
  // Skip the background shown before the first frame.
  ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(320, 240) == kGreen; }, kStartSeconds));
  // The colour skipped is black, so that blue is recorded this time: the interval of the
  // unreadable picture has to appear as a run of its own. The last green shows that the show has
  // come round to the start.
  const std::vector<uint32_t> runs = run.colour_runs(320, 240, 4, 0, 15.0);
  EXPECT_EQ(runs, (std::vector<uint32_t>{kGreen, kBlue, kYellow, kGreen}));
  EXPECT_TRUE(run.tolvi.running());
}

TEST(Saver, ASmallerPictureAfterALargerOneHasOnlyBackgroundAroundIt) {
  SaverRun run(640, 480);
  run.add_picture("a.bmp", solid_bmp(600, 400, kGreen));
  run.add_picture("b.bmp", solid_bmp(100, 80, kYellow));
  run.start({{kKeyOrder, "0"}, {kKeySize, "2"}, {kKeyInterval, "1"}});
  ASSERT_TRUE(run.window_shown());
  // Green must be seen before yellow. Otherwise the larger picture might not have been on the
  // screen, and there would be nothing for it to leave behind.
  ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(320, 240) == kGreen; }, kStartSeconds));
  ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(320, 240) == kYellow; }, kStartSeconds));
  // The centre can turn yellow before the rest of the window is up to date.
  pause_ms(100);
  // The place of a centred 100 x 80 picture: (640 - 100) / 2 = 270 and (480 - 80) / 2 = 200.
  const Rect small{270, 200, 100, 80};
  const Capture screen = run.x.capture();
  int wrong_outside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      wrong_outside += !small.contains(x, y) && screen.at(x, y) != kBlue;
  EXPECT_EQ(wrong_outside, 0);
}

// ---------------------------------------------------------------------------
// No pictures: the desktop as it was, squeezed to the size of the size mode.

struct SnapshotCase {
  int size_mode;
  Rect display;
};

void PrintTo(const SnapshotCase& c, std::ostream* out) {
  *out << "size mode " << c.size_mode;
}

class DesktopSnapshot : public testing::TestWithParam<SnapshotCase> {};

// The colours of the desktop pattern stretched to the target size, as the
// snapshot must hold them.
std::set<uint32_t> stretched_pattern(int screen_w, int screen_h, int target_w, int target_h) {
  // Uses the same pattern that the test paints on the root window, so each colour stands for one
  // desktop pixel. A smaller target cannot hold them all: of 1024 x 768 = 786432 colours, at most
  // 640 x 480 = 307200 are left.
  Surface desktop(screen_w, screen_h);
  for (int y = 0; y < screen_h; ++y)
    for (int x = 0; x < screen_w; ++x) desktop.set(x, y, position_colour(x, y));
  Surface target(target_w, target_h);
  stretch_copy(target, 0, 0, target_w, target_h, desktop, 0, 0, screen_w, screen_h);
  return {target.pixels().begin(), target.pixels().end()};
}

TEST_P(DesktopSnapshot, TheWavedPictureIsTheDesktopAtTheSizeOfTheSizeMode) {
  const SnapshotCase& c = GetParam();
  // The largest screen width the pattern can number: x has ten bits, so it runs from 0 to 1023.
  constexpr int kW = 1024, kH = 768;
  SaverRun run(kW, kH);
  // Painted before the program starts, so that it is the desktop the saver finds. No picture is
  // added, which is what makes it show the desktop.
  run.x.set_root_pattern(position_colour);
  run.start({{kKeySize, std::to_string(c.size_mode)}});
  ASSERT_TRUE(run.window_shown());
  const Rect& d = c.display;
  const std::set<uint32_t> expected = stretched_pattern(kW, kH, d.width, d.height);
  pause_ms(1000);
  const Capture screen = run.x.capture();
  // A set, so a desktop pixel that the waves show several times counts once. For the 640 x 480
  // case, a third of the expected colours is at most 102400.
  std::set<uint32_t> seen;
  int wrong_outside = 0, foreign_inside = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t p = screen.at(x, y);
      if (!d.contains(x, y)) {
        wrong_outside += p != kBlue;
      } else if (p != kBlue) {
        // Looked up by colour and not by place, because the waves shift the pixels about.
        foreign_inside += !expected.contains(p);
        seen.insert(p);
      }
    }
  }
  EXPECT_EQ(wrong_outside, 0);
  EXPECT_EQ(foreign_inside, 0);  // only desktop pixels that the squeeze keeps
  // Most of the squeezed desktop is on show (the waves hide a part of it).
  EXPECT_GT(seen.size(), expected.size() / 3);
}

// The smaller sizes are centred: (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144, then 112 and 84
// for 800 x 600. Modes 2 and 3 fill the screen, and so must 9, a value that none of the picture
// cases use.
INSTANTIATE_TEST_SUITE_P(
    Saver, DesktopSnapshot,
    testing::Values(SnapshotCase{0, {192, 144, 640, 480}}, SnapshotCase{1, {112, 84, 800, 600}},
                    SnapshotCase{2, {0, 0, 1024, 768}}, SnapshotCase{3, {0, 0, 1024, 768}},
                    SnapshotCase{9, {0, 0, 1024, 768}}),
    [](const auto& info) { return "SizeMode" + std::to_string(info.param.size_mode); });

// ---------------------------------------------------------------------------
// Input, cursor, instance test.

TEST(Saver, AKeyEndsTheProcessAtOnceWithNothingLeft) {
  // A letter, a modifier pressed alone and Escape, each with a server and a program of its own,
  // since the key ends the run.
  for (const char* key : {"a", "Shift_L", "Escape"}) {
    SCOPED_TRACE(key);
    SaverRun run(640, 480);
    run.start({});
    ASSERT_TRUE(run.window_shown());
    pause_ms(200);
    run.x.key(key);
    EXPECT_EQ(run.tolvi.wait_for_exit(kQuickExitSeconds), 0);
    EXPECT_TRUE(run.x.find_windows(kCaption).empty());
    EXPECT_EQ(run.tolvi.stderr_text(), "");
  }
}

TEST(Saver, AClickEndsItOnThePictureAndOnTheBackground) {
  // The picture covers 270 to 369 across and 190 to 289 down, so the first point is on it and the
  // second on the background.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{320, 240}, {5, 5}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    SaverRun run(640, 480);
    run.add_picture("p.bmp", bmp_bytes(100, 100, position_colour));
    run.start({{kKeySize, "2"}});
    ASSERT_TRUE(run.window_shown());
    run.x.move_pointer(x, y);
    pause_ms(200);
    // Checked between the move and the click, so that the end can be put down to the click.
    EXPECT_TRUE(run.tolvi.running());
    run.x.click(3);
    EXPECT_EQ(run.tolvi.wait_for_exit(kQuickExitSeconds), 0);
  }
}

TEST(Saver, PointerMotionDoesNotEndIt) {
  SaverRun run(640, 480);
  run.start({});
  ASSERT_TRUE(run.window_shown());
  // Twenty steps across the window, from 10,400 to 580,115.
  for (int i = 0; i < 20; ++i) {
    run.x.move_pointer(10 + 30 * i, 400 - 15 * i);
    pause_ms(20);
  }
  run.x.move_pointer(200, 200);  // to where it is already: still a motion event
  run.x.move_pointer(200, 200);
  pause_ms(500);
  EXPECT_TRUE(run.tolvi.running());
  EXPECT_FALSE(run.x.find_windows(kCaption).empty());
}

TEST(Saver, TheCursorIsHiddenOverTheWindowWithSlashSOnly) {
  {
    // Each run has a block of its own, so the first server and program are gone before the second
    // pair starts.
    SaverRun run(640, 480);
    run.start({}, {"/s"});
    ASSERT_TRUE(run.window_shown());
    run.x.move_pointer(300, 200);
    EXPECT_TRUE(run.x.wait_until([&] { return run.x.cursor_hidden(); }, kStartSeconds));
    run.x.key("a");
    EXPECT_EQ(run.tolvi.wait_for_exit(kQuickExitSeconds), 0);
    EXPECT_FALSE(run.x.cursor_hidden());  // back once the saver has ended
  }
  {
    SaverRun run(640, 480);
    // The empty list replaces the default argument: the program is started with no arguments at
    // all.
    run.start({}, {});
    ASSERT_TRUE(run.window_shown());
    run.x.move_pointer(300, 200);
    // That something does not happen cannot be polled for, so the program is given a fixed time in
    // which it could have hidden the cursor.
    pause_ms(300);
    EXPECT_FALSE(run.x.cursor_hidden());
  }
}

TEST(Saver, AnUnmappedWindowDoesNotStallIt) {
  SaverRun run(640, 480);
  run.add_picture("a.bmp", solid_bmp(300, 200, kGreen));
  run.add_picture("b.bmp", solid_bmp(300, 200, kYellow));
  run.start({{kKeyOrder, "0"}, {kKeySize, "2"}, {kKeyInterval, "1"}});
  ASSERT_TRUE(run.window_shown());
  // The id is taken while the window is mapped, and then used both to unmap it and to map it
  // again.
  const auto window = run.x.find_windows(kCaption).front();
  ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(320, 240) == kGreen; }, kStartSeconds));
  set_window_mapped(run.x.display(), window, false);
  // Longer than the interval of 1 s, so at least one change-over falls due while the window is
  // unmapped.
  pause_ms(1500);
  set_window_mapped(run.x.display(), window, true);
  // It goes on: the change-overs still come, the two pictures taking turns (the
  // runs differ one from the next by their making, so each is checked for what it is).
  const std::vector<uint32_t> runs = run.colour_runs(320, 240, 3, kBlue, 10.0);
  // Ends the test when there are fewer, since runs[2] is read below. Which colour comes first is
  // open, as it depends on the picture that is up when the window returns.
  ASSERT_EQ(runs.size(), 3u);
  for (const uint32_t colour : runs) EXPECT_TRUE(colour == kGreen || colour == kYellow) << colour;
  EXPECT_EQ(runs[0], runs[2]);
  run.x.key("a");
  EXPECT_EQ(run.tolvi.wait_for_exit(kQuickExitSeconds), 0);
}

TEST(Saver, ItDrawsWithoutLoadingOpenGlLibraries) {
  SaverRun run(640, 480);
  run.start({});
  ASSERT_TRUE(run.window_shown());
  // Lists every file mapped into the process, including libraries loaded after it started, and is
  // read once the window is up.
  std::ifstream maps("/proc/" + std::to_string(run.tolvi.pid()) + "/maps");
  const std::string mapped((std::istreambuf_iterator<char>(maps)),
                           std::istreambuf_iterator<char>());
  // If the list could not be read, the searches below would find nothing and pass without proof.
  ASSERT_FALSE(mapped.empty());
  for (const char* library : {"libGL", "libEGL", "_dri.so"})
    EXPECT_EQ(mapped.find(library), std::string::npos) << library;
  run.x.key("a");
  EXPECT_EQ(run.tolvi.wait_for_exit(kQuickExitSeconds), 0);
}

TEST(Saver, ASecondStartWhileItRunsEndsAtOnce) {
  SaverRun run(640, 480);
  run.start({});
  ASSERT_TRUE(run.window_shown());
  // Both ways of starting the saver: with /s and without arguments.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/s"}, {}}) {
    Program second;
    second.start(args, run.x.display_name());
    EXPECT_EQ(second.wait_for_exit(5.0), 0);
  }
  // One window, and the first program still running: the later starts neither added a window nor
  // displaced the show.
  EXPECT_EQ(run.x.find_windows(kCaption).size(), 1u);
  EXPECT_TRUE(run.tolvi.running());
}

// ---------------------------------------------------------------------------
// Several monitors: the show on the primary one, the others in the background.

TEST(Saver, OnSeveralMonitorsTheShowIsOnThePrimaryAndTheRestIsBackground) {
  SaverRun run(1280, 480);
  // The primary monitor is the right half.
  run.x.set_monitors({{640, 0, 640, 480}, {0, 0, 640, 480}});
  run.add_picture("p.bmp", bmp_bytes(200, 100, position_colour));
  run.start({{kKeySize, "2"}});
  ASSERT_TRUE(run.window_shown());
  const auto g = run.x.geometry(run.x.find_windows(kCaption).front());
  // The window spans both monitors, although the picture is shown on one.
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.width, 1280);
  EXPECT_EQ(g.height, 480);
  // Centred in the right half: 640 + (640 - 200) / 2 = 860. Centred on the whole screen it would
  // be at (1280 - 200) / 2 = 540.
  const Rect display{640 + 220, 190, 200, 100};
  // Waits for the picture to be up, because a screen that is still all blue would pass the check
  // below.
  ASSERT_TRUE(run.x.wait_until(
      [&] { return is_position_colour(run.x.pixel(display.left + 100, display.top + 50)); },
      kStartSeconds));
  const Capture screen = run.x.capture();
  int wrong_outside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 1280; ++x)
      wrong_outside += !display.contains(x, y) && screen.at(x, y) != kBlue;
  EXPECT_EQ(wrong_outside, 0);
  run.x.key("a");
  EXPECT_EQ(run.tolvi.wait_for_exit(kQuickExitSeconds), 0);
}

TEST(Saver, OnSeveralMonitorsTheDesktopPictureIsThePrimaryMonitors) {
  // Positions in the pattern go up to 1023: the screen stays narrower.
  SaverRun run(960, 480);
  run.x.set_monitors({{480, 0, 480, 480}, {0, 0, 480, 480}});
  run.x.set_root_pattern(position_colour);
  run.start({{kKeySize, "3"}});
  ASSERT_TRUE(run.window_shown());
  pause_ms(1000);
  const Capture screen = run.x.capture();
  int wrong_left = 0, from_primary = 0, foreign = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 960; ++x) {
      const uint32_t p = screen.at(x, y);
      if (x < 480) {
        wrong_left += p != kBlue;
      } else if (p != kBlue) {
        // The pattern numbers pixels by screen position, so x of 480 and above means that the
        // pixel was taken from the right half, the primary monitor.
        const bool primary = is_position_colour(p) && position_x(p) >= 480;
        from_primary += primary;
        foreign += !primary;
      }
    }
  }
  EXPECT_EQ(wrong_left, 0);
  EXPECT_EQ(foreign, 0);
  // More than half of the primary monitor's 230400 pixels must show its desktop; the rest may be
  // background.
  EXPECT_GT(from_primary, 480 * 480 / 2);
}

TEST(Saver, TheShowFollowsAChangeOfTheScreensSize) {
  SaverRun run(1280, 480);
  run.add_picture("p.bmp", bmp_bytes(200, 100, position_colour));
  run.start({{kKeySize, "2"}});
  ASSERT_TRUE(run.window_shown());
  // Looks at the centre of a 200 x 100 picture whose left edge is at `left` and whose top is at
  // 190. Centred, the left edge is 540 on a screen 1280 wide and 220 on one 640 wide.
  const auto shows_at = [&](int left) {
    return is_position_colour(run.x.pixel(left + 100, 190 + 50));
  };
  ASSERT_TRUE(run.x.wait_until([&] { return shows_at(540); }, kStartSeconds));
  // The one output goes to a 640 x 480 mode, as a monitor's change of resolution.
  const std::string xrandr = "xrandr -display " + run.x.display_name();
  // Defines the mode, adds it to the output and switches to it. The steps are joined by &&, so the
  // result is 0 only if all three worked.
  ASSERT_EQ(
      std::system((xrandr + " --newmode m640 25.175 640 656 752 800 480 490 492 525 && " + xrandr +
                   " --addmode screen m640 && " + xrandr + " --output screen --mode m640")
                      .c_str()),
      0);
  // Size and picture are polled together, since the window may have its new size before the
  // picture is drawn at its new place.
  ASSERT_TRUE(run.x.wait_until(
      [&] {
        const auto g = run.x.geometry(run.x.find_windows(kCaption).front());
        return g.width == 640 && g.height == 480 && shows_at(220);
      },
      kStartSeconds));
  run.x.key("a");
  EXPECT_EQ(run.tolvi.wait_for_exit(kQuickExitSeconds), 0);
}

}  // namespace
}  // namespace tolvi::e2e
