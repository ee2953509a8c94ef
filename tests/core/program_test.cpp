// The start over a scripted back end: what the core asks of it for each mode,
// what a mode it does not offer does, and the preview sequence written once.
#include "startup/program.h"

#include <gtest/gtest.h>

#include "preview/preview_host.h"
#include "saver/saver_host.h"
#include "saver/saver_screen.h"
#include "settings_dialog/form_host.h"
#include "test_services.h"

namespace tolvi {
namespace {

// Differs from 0, 1 and kFailStatus, the other statuses expected here, so the result of
// Run_Program alone tells that a window's loop was run.
constexpr int kLoopStatus = 5;  // what the scripted loops return
constexpr int kFailStatus = 9;  // what a window that could not be opened ends with

// Records just attach, show_window and run, whose order the tests check; the other calls answer
// with fixed values or do nothing. The log belongs to the back end and is held by reference, so
// the window must not outlive it.
class ScriptedSaverWindow final : public SaverWindow {
 public:
  explicit ScriptedSaverWindow(std::vector<std::string>& calls) : calls_(calls) {}
  bool attach(Tolvi_A&) override {
    calls_.push_back("attach");
    return true;
  }
  int run() override {
    calls_.push_back("run");
    return kLoopStatus;
  }
  int screen_width() override { return 64; }
  int screen_height() override { return 48; }
  bool capture_desktop(Surface&) override { return false; }
  void set_window_background(Pixel) override {}
  void place_display(int, int, int, int) override {}
  void present(const Surface&) override {}
  void yield() override {}
  void enable_timers() override {}
  void disable_timer1() override {}
  void show_window() override { calls_.push_back("show_window"); }
  int32_t show_cursor(int32_t show) override { return show; }
  [[noreturn]] void end_process() override { throw std::runtime_error("ended"); }

 private:
  std::vector<std::string>& calls_;
};

// What the scripted preview host was asked to show; it outlives the host.
struct PreviewShown {
  PixelRect place;
  Size size;
};

class ScriptedPreviewHost final : public PreviewHost {
 public:
  ScriptedPreviewHost(std::vector<std::string>& calls, PreviewShown& shown)
      : calls_(calls), shown_(shown) {}
  std::optional<HostRect> pane_rect;

  std::optional<HostRect> pane(uint32_t handle) override {
    calls_.push_back("pane " + std::to_string(handle));
    return pane_rect;
  }
  double units_per_pixel_x() override { return 15; }
  double units_per_pixel_y() override { return 12; }
  bool decode(std::span<const unsigned char>, Surface& out) override {
    // The bytes are ignored and the picture is 4 x 4, so a larger size reaching show() cannot be
    // that of the decoded picture itself.
    out = Surface(4, 4);
    return true;
  }
  int show(uint32_t, const PixelRect& place, const Surface& picture) override {
    calls_.push_back("show");
    shown_ = {place, {picture.width(), picture.height()}};
    return kLoopStatus;
  }

 private:
  std::vector<std::string>& calls_;
  PreviewShown& shown_;
};

class ScriptedBackend final : public Backend {
 public:
  Capabilities offered{.preview = true, .hosted_show = true};
  bool is_reachable = true;
  bool claims_granted = true;
  bool windows_open = true;
  std::vector<std::string> running;
  // One log shared with the windows and hosts handed out, which keeps their calls in one sequence
  // with the back end's own.
  std::vector<std::string> calls;
  std::optional<HostRect> pane_rect;
  PreviewShown shown;

  Capabilities capabilities() const override { return offered; }
  bool reachable() override { return is_reachable; }
  const Services& services() override { return services_; }
  bool instance_running(std::string_view caption) override {
    calls.push_back("running? " + std::string(caption));
    return std::find(running.begin(), running.end(), caption) != running.end();
  }
  bool claim_instance(std::string_view caption) override {
    calls.push_back("claim " + std::string(caption));
    // False plays another process that took the name between the look-up and the claim.
    return claims_granted;
  }
  int32_t hide_cursor() override { return -1; }
  Opened<SaverWindow> saver_window(const Settings&, bool) override { return saver("saver window"); }
  Opened<DialogWindow> dialog_window() override {
    calls.push_back("dialog window");
    // No dialog is scripted: this fails even while windows_open is true, so "/c" cannot end with
    // kLoopStatus here.
    return {nullptr, kFailStatus};
  }
  Opened<PreviewHost> preview_host() override {
    calls.push_back("preview host");
    if (!windows_open) return {nullptr, kFailStatus};
    auto host = std::make_unique<ScriptedPreviewHost>(calls, shown);
    // Copied when the host is made, so a test has to set the pane before it calls Run_Program.
    host->pane_rect = pane_rect;
    return {std::move(host), 0};
  }
  Opened<SaverWindow> hosted_window(const HostedTarget& target) override {
    return saver("hosted window " + std::to_string(target.window));
  }

 private:
  Opened<SaverWindow> saver(const std::string& name) {
    calls.push_back(name);
    if (!windows_open) return {nullptr, kFailStatus};
    return {std::make_unique<ScriptedSaverWindow>(calls), 0};
  }
  // Declared before services_, whose initialiser calls it: members are initialised in the order of
  // their declaration.
  testing::TestServices test_;
  Services services_ = test_.services();
};

// The calls after the two instance look-ups.
std::vector<std::string> after_look_ups(const ScriptedBackend& backend) {
  // Needs at least two calls, else the range would start past the end. The hosted and the
  // unreachable start make no look-ups, so their tests read calls directly.
  return {backend.calls.begin() + 2, backend.calls.end()};
}

TEST(Program, TheSaverIsBuiltOverTheBackEndsWindowAttachedBeforeItLoadsAndRun) {
  ScriptedBackend backend;
  EXPECT_EQ(Run_Program({"/s"}, nullptr, backend), kLoopStatus);
  EXPECT_EQ(backend.calls.front(), std::string("running? ") + kSaverCaption);
  const std::vector<std::string> expected = {"claim " + std::string(kSaverCaption), "saver window",
                                             "attach", "show_window", "run"};
  EXPECT_EQ(after_look_ups(backend), expected);
}

TEST(Program, AModeWhoseWindowCannotOpenEndsWithTheBackEndsStatus) {
  // "/p 7" gives switch and handle in one argument, where the preview tests below pass two.
  for (const char* mode : {"/s", "/c", "/p 7"}) {
    SCOPED_TRACE(mode);
    ScriptedBackend backend;
    backend.windows_open = false;
    EXPECT_EQ(Run_Program({mode}, nullptr, backend), kFailStatus);
  }
}

TEST(Program, AClaimTakenFirstByAnotherProcessEndsTheModeAtOnce) {
  // The preview is left out because it makes no claim: its call sequences below go from the
  // look-ups straight to the host.
  for (const char* mode : {"/s", "/c"}) {
    SCOPED_TRACE(mode);
    ScriptedBackend backend;
    backend.claims_granted = false;
    EXPECT_EQ(Run_Program({mode}, nullptr, backend), 0);
    EXPECT_EQ(after_look_ups(backend).size(), 1u) << "no window asked for";
  }
}

TEST(Program, ModesTheBackEndDoesNotOfferEndAtOnceAsAnUnknownSwitchDoes) {
  ScriptedBackend backend;
  backend.offered = {};
  EXPECT_EQ(Run_Program({"/p", "1234"}, nullptr, backend), 0);
  EXPECT_TRUE(after_look_ups(backend).empty());
  // Without the hosted show its arguments are no switch of ours.
  ScriptedBackend no_host;
  no_host.offered = {};
  // The window number comes in as the second parameter here, not after a switch as in the next
  // test; neither a window nor a claim may follow from it.
  EXPECT_EQ(Run_Program({"--root"}, "0x42", no_host), 0);
  EXPECT_TRUE(after_look_ups(no_host).empty());
}

TEST(Program, TheHostedStartSkipsTheInstanceTestAndRunsInTheHostsWindow) {
  ScriptedBackend backend;
  // With the saver's caption listed as running, an instance test would find another copy. The
  // hosted window being the very first call shows that no look-up or claim came before it.
  backend.running = {kSaverCaption};
  EXPECT_EQ(Run_Program({"--window-id", "0x42"}, nullptr, backend), kLoopStatus);
  ASSERT_FALSE(backend.calls.empty());
  // The handle is read as hexadecimal: 0x42 is 4 * 16 + 2 = 66.
  EXPECT_EQ(backend.calls.front(), "hosted window 66");
}

TEST(Program, AnUnreachableWindowSystemEndsWithStatus1BeforeAnyLookUp) {
  ScriptedBackend backend;
  backend.is_reachable = false;
  EXPECT_EQ(Run_Program({"/c"}, nullptr, backend), 1);
  EXPECT_TRUE(backend.calls.empty());
}

TEST(Program, ThePreviewFillsThePaneInPixelsOfItsLayoutUnits) {
  ScriptedBackend backend;
  // These are edges, not sizes: 252 - 100 = 152 wide and 212 - 100 = 112 high. The expected place
  // starts at 0,0 because it is relative to the pane, not to the screen.
  backend.pane_rect = HostRect{100, 100, 252, 212};
  EXPECT_EQ(Run_Program({"/p", "77"}, nullptr, backend), kLoopStatus);
  const std::vector<std::string> expected = {"preview host", "pane 77", "show"};
  EXPECT_EQ(after_look_ups(backend), expected);
  EXPECT_EQ(backend.shown.place, (PixelRect{0, 0, 152, 112}));
  EXPECT_EQ(backend.shown.size, (Size{152, 112}));
}

TEST(Program, APreviewHandleThatNamesNoPaneEndsAtOnceWithStatus0) {
  ScriptedBackend backend;
  // pane_rect stays empty, so the host is made and asked for the pane, but show() is not reached.
  EXPECT_EQ(Run_Program({"/p", "77"}, nullptr, backend), 0);
  const std::vector<std::string> expected = {"preview host", "pane 77"};
  EXPECT_EQ(after_look_ups(backend), expected);
}

}  // namespace
}  // namespace tolvi
