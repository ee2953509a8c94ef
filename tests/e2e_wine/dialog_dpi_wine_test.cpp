// The settings dialog at 192 dots per inch under Wine: the window takes twice its
// design size, the skin's pixels are squares of two, and presses land on the
// controls drawn there, so OK writes what was pressed. An X server and a prefix of
// its own at that scale.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../e2e/dialog_pixels.h"
#include "settings_dialog/form_layout.h"
#include "wine_session.h"

namespace tolvi::e2e {
namespace {

using enum ControlId;

constexpr const char* kCaption = "Tolviの設定";
constexpr double kWait = 10.0;
constexpr double kWineStart = 20.0;
constexpr int kScale = 2;

class DialogAt192Dpi : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(wine_.ready()); }

  // The screen position of a point of the form, in design units.
  std::pair<int, int> at(int cx, int cy) const {
    return {left_ + cx * kScale + kScale / 2, top_ + cy * kScale + kScale / 2};
  }
  uint32_t picture_pixel(ControlId id) {
    const FormPoint p = picture_point(id);
    const auto [px, py] = at(p.x, p.y);
    return x_.pixel(px, py);
  }
  void click(ControlId id) {
    const Rect r = caption_rect(id);
    const auto [px, py] = at(r.left + r.width / 2, r.top + r.height / 2);
    x_.move_pointer(px, py);
    x_.click(1);
    pause_ms(150);
  }

  PrivateWine wine_{
      1280, 1024, "dpi192", {"'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d 192"}};
  XServer& x_ = wine_.x();
  int left_ = 0, top_ = 0;  // the client area's corner on the screen
};

TEST_F(DialogAt192Dpi, TakesTwiceItsDesignSizeAndItsPressesLandOnWhatIsDrawn) {
  WineTolvi tolvi;
  tolvi.start({"/c"});
  ASSERT_TRUE(x_.wait_until([&] { return !x_.find_windows(kCaption).empty(); }, kWineStart));
  const XServer::Geometry frame = x_.geometry(x_.find_windows(kCaption).front());
  const int border = (frame.width - kClientWidth * kScale) / 2;
  ASSERT_GE(border, 0);
  EXPECT_GE(frame.height, kClientHeight * kScale + border);
  left_ = frame.x + border;
  top_ = frame.y + frame.height - border - kClientHeight * kScale;
  ASSERT_TRUE(x_.wait_until([&] { return greyish(picture_pixel(lbl_OK)); }, kWait));
  // The bar, a window of its own, drawn at the scale too.
  const Rect bar = outer_rect(HS);
  ASSERT_TRUE(x_.wait_until(
      [&] {
        const auto [bx, by] = at(bar.left + bar.width / 2, bar.top + bar.height / 2);
        return greyish(x_.pixel(bx, by));
      },
      kWait));
  // Every pixel of the texture is a square of two.
  const Rect panel = outer_rect(lbl_OK);
  const auto [px, py] = at(panel.left - 20, panel.top);
  const Capture square = x_.capture(px - kScale / 2, py - kScale / 2, kScale, kScale);
  for (const uint32_t p : square.pixels) EXPECT_EQ(p, square.pixels.front());
  click(lbl_Rdm_Seq_1);
  EXPECT_TRUE(x_.wait_until([&] { return yellowish(picture_pixel(lbl_Rdm_Seq_1)); }));
  click(lbl_OK);
  EXPECT_EQ(tolvi.process().wait_for_exit(kWait), 0);
  const std::string bytes = read_file(tolvi.folder() + "/Tolvi.ini");
  EXPECT_NE(bytes.find(to_cp932("画像処理方法= 1")), std::string::npos) << bytes;
}

}  // namespace
}  // namespace tolvi::e2e
