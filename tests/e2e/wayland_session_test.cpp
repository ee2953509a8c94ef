// The program on a Wayland desktop (a headless sway with XWayland), started
// through the session as a desktop starts it, so that both WAYLAND_DISPLAY and
// DISPLAY are set: the dialog on Wayland itself, the saver (the compositor's own
// client where the wayland back end is built, else through XWayland), the instance
// test across both, and the modes that need X11 without an X display.
#include <gtest/gtest.h>

#include <string>

#include "dialog_pixels.h"
#include "harness.h"
#include "picture_files.h"
#include "session_program.h"
#include "settings_dialog/form_layout.h"
#include "startup/settings_keys.h"
#include "sway_session.h"

namespace tolvi::e2e {
namespace {

using enum ControlId;

constexpr const char* kDialogCaption = "Tolviの設定";
constexpr double kWait = 10.0;  // the whole suite runs in parallel
// The background colour: blue on the screen, 0xFF0000 in the settings' BBGGRR form.
constexpr uint32_t kBlue = 0x0000FF;
constexpr const char* kBlueSetting = "16711680";
constexpr uint32_t kGreen = 0x00FF00;

class WaylandSession : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sway.ready()) << sway.log(); }

  // The dialog's window once it is drawn where the compositor says it is: the
  // client area's sunken corner (shadow, then dark shadow) at its place, and
  // the OK button showing its picture.
  std::optional<SwayWindow> drawn_dialog() {
    const std::optional<SwayWindow> window = sway.find_window(kDialogCaption);
    if (!window) return std::nullopt;
    const std::optional<Capture> shot = sway.capture();
    const Rect ok = outer_rect(lbl_OK);
    const int ok_x = window->x + ok.left + 4, ok_y = window->y + ok.top + ok.height / 2;
    if (!shot || window->x < 0 || window->y < 0 || ok_x >= shot->width || ok_y >= shot->height)
      return std::nullopt;
    const bool placed = shot->at(window->x, window->y) == 0x808080u &&
                        shot->at(window->x + 1, window->y + 1) == 0x000000u;
    if (!placed || !greyish(shot->at(ok_x, ok_y))) return std::nullopt;
    return window;
  }
  // A press and release on a control, where the dialog is now.
  bool click(ControlId id) {
    std::optional<SwayWindow> window;
    if (!sway.wait_until([&] { return (window = drawn_dialog()).has_value(); }, kWait))
      return false;
    const Rect r = caption_rect(id);
    sway.click(window->x + r.left + r.width / 2, window->y + r.top + r.height / 2);
    return true;
  }
  bool shows(ControlId id, bool (*colour)(uint32_t)) {
    const std::optional<SwayWindow> window = drawn_dialog();
    if (!window) return false;
    const Rect r = outer_rect(id);
    const std::optional<Capture> shot = sway.capture();
    return shot && colour(shot->at(window->x + r.left + 4, window->y + r.top + r.height / 2));
  }

  SwaySession sway{{.xwayland = true, .input = true}};
  Program tolvi;
};

TEST_F(WaylandSession, TheDialogOpensOnWaylandItselfAndAPressAndOkWriteTheFile) {
  tolvi.write_ini({{"画像のｻｲｽﾞ", "2"}});
  SessionProgram dialog(sway, tolvi, {"/c"});
  ASSERT_TRUE(dialog.started());
  std::optional<SwayWindow> window;
  ASSERT_TRUE(sway.wait_until([&] { return (window = drawn_dialog()).has_value(); }, kWait))
      << dialog.stderr_text();
  EXPECT_EQ(window->shell, "xdg_shell");
  EXPECT_EQ(window->pid, dialog.pid());
  EXPECT_EQ(window->width, 533);
  EXPECT_EQ(window->height, 425);
  ASSERT_TRUE(click(lbl_Size_1));
  EXPECT_TRUE(sway.wait_until([&] { return shows(lbl_Size_1, yellowish); }, kWait));
  ASSERT_TRUE(click(lbl_OK));
  EXPECT_EQ(dialog.wait_for_exit(kWait), 0) << dialog.stderr_text();
  EXPECT_EQ(tolvi.ini_value("画像のｻｲｽﾞ"), "1");
}

TEST_F(WaylandSession, ASecondStartWhileTheDialogIsOpenEndsAtOnce) {
  SessionProgram dialog(sway, tolvi, {"/c"});
  ASSERT_TRUE(dialog.started());
  ASSERT_TRUE(sway.wait_until([&] { return drawn_dialog().has_value(); }, kWait))
      << dialog.stderr_text();
  for (const char* mode : {"/c", "/s"}) {
    SCOPED_TRACE(mode);
    Program second;
    SessionProgram again(sway, second, {mode});
    ASSERT_TRUE(again.started());
    EXPECT_EQ(again.wait_for_exit(kWait), 0);
    EXPECT_EQ(sway.find_windows(kDialogCaption).size(), 1u);
  }
  EXPECT_TRUE(dialog.running());
}

TEST_F(WaylandSession, TheSaverShowsOnTheSessionAndAKeyEndsIt) {
  TempDir pictures;
  pictures.write("green.bmp", solid_bmp(100, 100, kGreen));
  pictures.share();
  tolvi.write_ini({{kKeyFolder, pictures.path()}, {kKeySize, "2"}, {kKeyColor, kBlueSetting}});
  SessionProgram saver(sway, tolvi, {"/s"});
  ASSERT_TRUE(saver.started());
  // The background over the whole output, the picture in its middle.
  const auto shown = [&] {
    const std::optional<Capture> shot = sway.capture();
    if (!shot) return false;
    const int w = shot->width, h = shot->height;
    for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
      if (shot->at(x, y) != kBlue) return false;
    }
    return shot->at(w / 2, h / 2) == kGreen;
  };
  ASSERT_TRUE(sway.wait_until(shown, kWait)) << saver.stderr_text();
  EXPECT_TRUE(saver.running());
  sway.key("a");
  EXPECT_EQ(saver.wait_for_exit(kWait), 0) << saver.stderr_text();
}

TEST_F(WaylandSession, WithoutAnXDisplayThePreviewAndTheHostedShowEndWithOneLineAndStatus1) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/p", "12345"}, {"--window-id", "0x400001"}}) {
    SCOPED_TRACE(args[0]);
    SessionProgram saver(sway, tolvi, args, /*unset_display=*/true);
    ASSERT_TRUE(saver.started());
    EXPECT_EQ(saver.wait_for_exit(kWait), 1);
    const std::string message = saver.stderr_text();
    EXPECT_NE(message.find("DISPLAY"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
  }
}

}  // namespace
}  // namespace tolvi::e2e
