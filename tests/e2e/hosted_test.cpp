// The show inside a window another client owns, started as a screen-saver
// host starts it: the pictures inside that window and nowhere else, its
// resizes followed, the host's screenshot as the desktop picture, and the
// quiet ends (window destroyed, SIGTERM, SIGINT).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "picture_files.h"
#include "saver_run.h"

namespace tolvi::e2e {
namespace {

constexpr double kEndSeconds = 2.0;  // generous: the whole suite runs in parallel
constexpr uint32_t kRootColour = 0x123456;

std::string hex(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}

// Screen pixels of `area` that differ from `wanted`, counted where `inside` says.
template <typename Inside>
int count_other(const Capture& screen, const Rect& area, uint32_t wanted, Inside inside) {
  int other = 0;
  for (int y = area.top; y < area.top + area.height; ++y)
    for (int x = area.left; x < area.left + area.width; ++x)
      other += inside(x, y) && screen.at(x, y) != wanted;
  return other;
}

// Equal but for what JPEG's colour conversion changes.
bool near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -8 || d > 8) return false;
  }
  return true;
}

struct Invocation {
  const char* name;
  bool decimal;                    // the id in decimal rather than hex
  const char* flag;                // passes the id after this flag; null: through the variable
  std::vector<std::string> extra;  // more arguments the host may pass
};

void PrintTo(const Invocation& c, std::ostream* out) {
  *out << c.name;
}

class HostedInvocation : public testing::TestWithParam<Invocation> {};

// A window of odd size at (50, 40) on a 640 x 480 screen; a 100 x 60 picture
// at its own size sits at (100, 70) inside it.
TEST_P(HostedInvocation, TheShowIsInsideTheWindowOnlyAndEndsWithIt) {
  const Invocation& c = GetParam();
  SaverRun run(640, 480);
  run.x.set_root_pattern([](int, int) { return kRootColour; });
  const Rect window{50, 40, 301, 201};
  const WindowId host =
      run.x.create_window("host", window.width, window.height, window.left, window.top);
  run.add_picture("p.bmp", bmp_bytes(100, 60, position_colour));
  const std::string id = c.decimal ? std::to_string(host) : hex(host);
  std::vector<std::string> args = c.extra;
  if (c.flag != nullptr) {
    args.push_back(c.flag);
    args.push_back(id);
  } else {
    run.tolvi.set_environment("XSCREENSAVER_WINDOW", id);
  }
  run.x.watch_root();
  run.start({{kKeySize, "2"}}, args);
  ASSERT_TRUE(run.x.wait_until([&] { return is_position_colour(run.x.pixel(200, 140)); }, 10.0));

  const Rect display{window.left + 100, window.top + 70, 100, 60};
  // The frames reach the window: the picture moves.
  const Capture first = run.x.capture(display.left, display.top, display.width, display.height);
  EXPECT_TRUE(run.x.wait_until(
      [&] {
        return run.x.capture(display.left, display.top, display.width, display.height).pixels !=
               first.pixels;
      },
      5.0));
  const Capture screen = run.x.capture();
  const Rect all{0, 0, 640, 480};
  EXPECT_EQ(
      count_other(screen, all, kRootColour, [&](int x, int y) { return !window.contains(x, y); }),
      0);
  EXPECT_EQ(
      count_other(screen, window, kBlue, [&](int x, int y) { return !display.contains(x, y); }), 0);
  EXPECT_EQ(run.x.created_windows(), 0);  // no window of its own
  EXPECT_EQ(run.x.mapped_windows(), 0);
  // Input is the host's business: a key or a click on the window ends nothing.
  run.x.move_pointer(200, 140);
  run.x.key("a");
  run.x.click(1);
  pause_ms(300);
  EXPECT_TRUE(run.tolvi.running());

  run.x.destroy_window(host);
  EXPECT_EQ(run.tolvi.wait_for_exit(kEndSeconds), 0);
  EXPECT_EQ(run.tolvi.stderr_text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Hosted, HostedInvocation,
    testing::Values(Invocation{"WindowIdHex", false, "--window-id", {}},
                    Invocation{"WindowIdDecimalSingleDash", true, "-window-id", {"-fps"}},
                    Invocation{"RootWithTheVariable", false, nullptr, {"--root", "--fps"}},
                    Invocation{"TheVariableAlone", true, nullptr, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Hosted, AResizeMidShowStagesThePictureForTheNewSize) {
  SaverRun run(640, 480);
  const Rect before{20, 30, 300, 200};
  const WindowId host =
      run.x.create_window("host", before.width, before.height, before.left, before.top);
  run.add_picture("p.bmp", solid_bmp(200, 100, kGreen));
  run.start({{kKeySize, "3"}}, {"--window-id", hex(host)});
  // 200 x 100 fitted to 300 x 200: 300 x 150 at (0, 25) of the window.
  ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(170, 130) == kGreen; }, 10.0));

  run.x.resize_window(host, 401, 301);
  // Now 401 x 200 at (0, 50): rows beyond the old window's height show the picture.
  ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(220, 270) == kGreen; }, 5.0));
  const Rect after{20, 30, 401, 301};
  const Rect display{20, 80, 401, 200};
  const Capture screen = run.x.capture();
  EXPECT_EQ(
      count_other(screen, after, kBlue, [&](int x, int y) { return !display.contains(x, y); }), 0);
  EXPECT_TRUE(run.tolvi.running());
  EXPECT_EQ(run.tolvi.stderr_text(), "");
}

// Without pictures: the host's screenshot of the desktop under its window, or,
// on the root, the root itself, squeezed to 640 x 480 (size mode 0).
TEST(Hosted, WithoutPicturesTheDesktopIsTheHostsScreenshotOrTheRoot) {
  for (const bool screenshot : {true, false}) {
    SCOPED_TRACE(screenshot ? "screenshot" : "root");
    SaverRun run(1024, 768);
    run.x.set_root_pattern(position_colour);
    Rect display{192, 144, 640, 480};
    std::vector<std::string> args = {"--root"};
    if (screenshot) {
      const Rect window{30, 20, 700, 500};
      display = {window.left + 30, window.top + 10, 640, 480};
      const WindowId host =
          run.x.create_window("host", window.width, window.height, window.left, window.top);
      // The screenshot's pixels name places the window's own (white) pixels never have.
      run.x.set_id_property(host, "_SCREENSAVER_SCREENSHOT", "PIXMAP",
                            run.x.make_pixmap(window.width, window.height, position_colour));
      args = {"--window-id", hex(host)};
    }
    run.start({{kKeySize, "0"}}, args);
    // The show has begun once the margin shows the background.
    ASSERT_TRUE(run.x.wait_until(
        [&] { return run.x.pixel(display.left - 5, display.top + 5) == kBlue; }, 10.0));
    const auto from_desktop = [](uint32_t p) { return is_position_colour(p); };
    std::set<uint32_t> seen;
    const size_t many = static_cast<size_t>(display.width * display.height / 3);
    run.x.wait_until(
        [&] {
          const Capture shot =
              run.x.capture(display.left, display.top, display.width, display.height);
          for (const uint32_t p : shot.pixels)
            if (from_desktop(p)) seen.insert(p);
          return seen.size() > many;
        },
        10.0);
    EXPECT_GT(seen.size(), many);
    const Capture shot = run.x.capture(display.left, display.top, display.width, display.height);
    int foreign = 0;
    for (const uint32_t p : shot.pixels) foreign += !from_desktop(p) && p != kBlue;
    EXPECT_EQ(foreign, 0);
    run.tolvi.signal(SIGTERM);
    EXPECT_EQ(run.tolvi.wait_for_exit(kEndSeconds), 0);
  }
}

// SIGTERM (the host's way) or SIGINT around a change-over of large pictures,
// whose decoding holds the loop for a while: the process ends at once, quietly.
TEST(Hosted, ASignalEndsItAtOnceEvenInAChangeOver) {
  struct Case {
    int signal;
    int after_ms;  // after the first picture showed; the change-over comes at about 1000
  };
  for (const Case& c : {Case{SIGTERM, 950}, Case{SIGTERM, 1000}, Case{SIGTERM, 1050},
                        Case{SIGINT, 1100}, Case{SIGTERM, 0}}) {
    SCOPED_TRACE(std::to_string(c.signal) + " at " + std::to_string(c.after_ms));
    SaverRun run(640, 480);
    run.add_picture("a.jpg", solid_jpeg(3000, 2000, kGreen));
    run.add_picture("b.jpg", solid_jpeg(3000, 2000, kYellow));
    run.start({{kKeyOrder, "0"}, {kKeySize, "3"}, {kKeyInterval, "1"}}, {"--root"});
    ASSERT_TRUE(run.x.wait_until([&] { return near(run.x.pixel(320, 240), kGreen); }, 10.0));
    pause_ms(c.after_ms);
    const auto sent = std::chrono::steady_clock::now();
    run.tolvi.signal(c.signal);
    EXPECT_EQ(run.tolvi.wait_for_exit(kEndSeconds), 0);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - sent)
                        .count();
    EXPECT_LT(ms, 500);  // 50 ms on a quiet machine; room for a loaded one
    EXPECT_EQ(run.tolvi.stderr_text(), "");
  }
}

TEST(Hosted, AWindowThatIsNotThereEndsItAtOnceAndTheSwitchesStayAsTheyAre) {
  SaverRun run(320, 240);
  for (const std::string& id : {std::string("0x3fffff0"), std::string("0"), std::string("zz")}) {
    SCOPED_TRACE(id);
    run.start({}, {"--window-id", id});
    EXPECT_EQ(run.tolvi.wait_for_exit(kEndSeconds), 0);
    EXPECT_EQ(run.tolvi.stderr_text(), "");
  }
  // The variable does not turn /s into a hosted start.
  run.tolvi.set_environment("XSCREENSAVER_WINDOW", "0x3fffff0");
  run.start({}, {"/s"});
  EXPECT_TRUE(run.window_shown());
}

}  // namespace
}  // namespace tolvi::e2e
