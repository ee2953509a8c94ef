// The decoder process on Windows: tolvi.scr itself as the decoder gives the pixels
// of an in-process decode, at the own size and fitted; a decoder that crashes,
// hangs or hands back something else than asked is a failed load, quickly, with
// the target left alone; the wait function runs while it waits.
#include "backends/win32/isolated_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "backends/win32/ole_picture_loader.h"
#include "backends/win32/wide_text.h"
#include "built_path.h"
#include "platform/assets.h"
#include "preview/preview_picture.h"
#include "support/picture_bytes.h"
#include "temp_folder.h"

namespace tolvi::win32 {
namespace {

using testing::windows_path;

std::string text(const std::vector<uint8_t>& d) {
  return {d.begin(), d.end()};
}

class IsolatedLoaderTest : public ::testing::Test {
 protected:
  void TearDown() override { SetEnvironmentVariableW(L"TOLVI_FAKE_DECODER", nullptr); }

  static void fake_mode(const wchar_t* mode) {
    SetEnvironmentVariableW(L"TOLVI_FAKE_DECODER", mode);
  }

  testing::TempFolder folder_;
};

TEST_F(IsolatedLoaderTest, TheProgramsDecoderGivesTheInProcessPixels) {
  IsolatedLoader loader(windows_path(TOLVI_SCR_PATH));
  const auto sample = asset(kSampleAsset);
  const std::vector<uint8_t> pictures[] = {
      {sample.begin(), sample.end()},
      tolvi::testing::gif(4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, 3),
      tolvi::testing::placeable_wmf(1440, 720, 1440),
  };
  for (const auto& data : pictures) {
    const std::string path = folder_.write("picture", text(data));
    Surface want;
    ASSERT_TRUE(load_picture_bytes(data, want));
    Surface got;
    ASSERT_TRUE(loader.load(path, got));
    ASSERT_EQ(got.width(), want.width());
    ASSERT_EQ(got.height(), want.height());
    EXPECT_TRUE(std::equal(got.pixels().begin(), got.pixels().end(), want.pixels().begin()));
    for (const Size box : {Size{50, 40}, Size{640, 480}}) {
      Surface fitted;
      Size own;
      ASSERT_TRUE(loader.load_fitted(path, box, fitted, own));
      EXPECT_EQ(own, (Size{want.width(), want.height()}));
      Surface want_fit;
      fit_picture(want, box, want_fit);
      ASSERT_EQ(fitted.width(), want_fit.width());
      ASSERT_EQ(fitted.height(), want_fit.height());
      EXPECT_TRUE(
          std::equal(fitted.pixels().begin(), fitted.pixels().end(), want_fit.pixels().begin()));
    }
  }
}

TEST_F(IsolatedLoaderTest, APartLoadHandsBackOnlyWhatTheViewCanShow) {
  IsolatedLoader loader(windows_path(TOLVI_SCR_PATH));
  const auto sample = asset(kSampleAsset);  // 197 x 144
  const std::vector<uint8_t> data(sample.begin(), sample.end());
  const std::string path = folder_.write("picture.jpg", text(data));
  Surface whole;
  ASSERT_TRUE(load_picture_bytes(data, whole));
  const PictureView view{{80, 60}, 8};
  for (const std::optional<Size> box : {std::optional<Size>{}, std::optional<Size>{{640, 480}}}) {
    Surface fitted = whole;
    if (box) fit_picture(whole, *box, fitted);
    const Size size{fitted.width(), fitted.height()};
    const PictureRect held = held_part(size, view);
    Surface want;
    cut_picture(fitted, held, want);
    Surface got;
    PicturePart part;
    ASSERT_TRUE(loader.load_part(path, box, view, got, part));
    EXPECT_EQ(part, (PicturePart{size, held}));
    ASSERT_EQ(got.width(), held.width());
    ASSERT_EQ(got.height(), held.height());
    EXPECT_TRUE(std::equal(got.pixels().begin(), got.pixels().end(), want.pixels().begin()));
  }
}

TEST_F(IsolatedLoaderTest, ALoadGivenUpEndsItsDecoderAndFails) {
  fake_mode(L"hang");
  IsolatedLoader loader(windows_path(TOLVI_FAKE_DECODER_PATH));
  int asked = 0;
  loader.set_give_up([&] { return ++asked > 20; });
  Surface out(2, 2, 0x00654321);
  Size own;
  EXPECT_FALSE(loader.load_fitted(folder_.write("p.bmp", "BM"), {30, 30}, out, own));
  EXPECT_GT(asked, 20);
  EXPECT_EQ(out.at(1, 1), 0x00654321u);
}

TEST_F(IsolatedLoaderTest, WhatIsNoPictureOrNoFileFailsAndLeavesTheTargetAlone) {
  IsolatedLoader loader(windows_path(TOLVI_SCR_PATH));
  const std::string paths[] = {folder_.write("text.bmp", "not a bmp"),
                               folder_.write("empty.jpg", ""), folder_.file("missing.jpg"),
                               folder_.path(), folder_.file("NUL")};
  for (const std::string& path : paths) {
    Surface out(2, 2, 0x00654321);
    EXPECT_FALSE(loader.load(path, out)) << path;
    EXPECT_EQ(out.width(), 2);
    EXPECT_EQ(out.at(1, 1), 0x00654321u);
  }
}

TEST_F(IsolatedLoaderTest, AMisbehavingDecoderIsAFailedLoadInGoodTime) {
  const std::string path = folder_.write("picture.bmp", "BM");
  {
    IsolatedLoader good(windows_path(TOLVI_FAKE_DECODER_PATH));
    Surface out;
    Size own;
    ASSERT_TRUE(good.load_fitted(path, {30, 30}, out, own));  // the fake itself works
    EXPECT_EQ(own, (Size{3, 2}));
    EXPECT_EQ(out.at(0, 0), 0x00123456u);
  }
  for (const wchar_t* mode : {L"crash", L"hang", L"silent", L"wrong-fit"}) {
    SCOPED_TRACE(narrow(mode));
    const bool hangs = std::wstring(mode) == L"hang";
    fake_mode(mode);
    IsolatedLoader loader(windows_path(TOLVI_FAKE_DECODER_PATH));
    // A crash must end the decoder at once, with no error box waiting until the limit.
    loader.set_time_limit_ms(hangs ? 1500 : 60'000);
    int waits = 0;
    loader.set_wait([&] { ++waits; });
    Surface out(2, 2, 0x00654321);
    Size own{7, 7};
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(loader.load_fitted(path, {30, 30}, out, own));
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_EQ(out.width(), 2);
    EXPECT_EQ(out.at(1, 1), 0x00654321u);
    EXPECT_EQ(own, (Size{7, 7}));
    // A decoder that ends within the first slice of the wait (or before a loaded
    // machine runs the waiting thread again) is taken without a call of the wait
    // function; one that hangs keeps calling it.
    if (hangs) {
      EXPECT_GE(took, 1500u);
      EXPECT_GT(waits, 100);
    } else {
      EXPECT_LT(took, 30'000u);
    }
  }
}

}  // namespace
}  // namespace tolvi::win32
