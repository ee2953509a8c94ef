// The OLE picture loader on real files: the kinds at their own sizes, WMF at its
// inch, and everything that is not one of them failing (the first frame of a GIF
// and the rest the contract promises: tests/contract/).
#include "backends/win32/ole_picture_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "preview/preview_picture.h"
#include "support/picture_bytes.h"
#include "temp_folder.h"

namespace tolvi::win32 {
namespace {

using Data = std::vector<uint8_t>;
using tolvi::testing::Bytes;
using tolvi::testing::half_red_half_blue_bmp;

constexpr Pixel kWhite = 0x00FFFFFF;

std::string text(const Data& d) {
  return {d.begin(), d.end()};
}

using tolvi::testing::close_to;

class OleLoaderTest : public ::testing::Test {
 protected:
  // Loads through a file; loading the same bytes from memory must agree.
  bool load(const Data& data, Surface& out) {
    return tolvi::testing::load_file_and_bytes(loader_, load_picture_bytes,
                                               folder_.write("picture", text(data)), data, out);
  }

  testing::TempFolder folder_;
  OlePictureLoader loader_;
};

TEST_F(OleLoaderTest, BitmapAndJpegComeOutAtTheirOwnSize) {
  Surface picture;
  ASSERT_TRUE(load(half_red_half_blue_bmp(6, 3), picture));
  ASSERT_EQ(picture.width(), 6);
  ASSERT_EQ(picture.height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(picture.at(x, y), x < 3 ? rgb(255, 0, 0) : rgb(0, 0, 255));
  const auto sample = asset(kSampleAsset);
  ASSERT_TRUE(load(Data(sample.begin(), sample.end()), picture));
  EXPECT_EQ(picture.width(), 197);
  EXPECT_EQ(picture.height(), 144);
}

TEST_F(OleLoaderTest, PlaceableWmfTakesItsUnitsTimes96OverItsInch) {
  struct Case {
    int units_w, units_h, inch, width, height;
  };
  for (const Case c : {Case{1440, 720, 1440, 96, 48}, Case{300, 200, 576, 50, 33}}) {
    SCOPED_TRACE(c.inch);
    Surface wmf;
    ASSERT_TRUE(load(tolvi::testing::placeable_wmf(c.units_w, c.units_h, c.inch), wmf));
    EXPECT_EQ(wmf.width(), c.width);
    EXPECT_EQ(wmf.height(), c.height);
    EXPECT_TRUE(close_to(wmf.at(c.width / 4, c.height / 2), rgb(255, 0, 0), 8));
    EXPECT_EQ(wmf.at(c.width * 3 / 4, c.height / 4), kWhite);  // nothing painted there
  }
}

TEST_F(OleLoaderTest, AnythingElseFailsAndLeavesTheTargetAlone) {
  const auto sample = asset(kSampleAsset);
  const Data jpeg(sample.begin(), sample.end());
  Data non_placeable = tolvi::testing::placeable_wmf(1440, 720, 1440);
  non_placeable.erase(non_placeable.begin(), non_placeable.begin() + 22);
  Bytes icon;  // an icon directory: the OLE picture would take it, the saver does not
  icon.u16(0).u16(1).u16(1).u8(1).u8(1).u8(0).u8(0).u16(1).u16(32).u32(48).u32(22);
  const std::pair<const char*, Data> cases[] = {
      {"empty", {}},
      {"text", Data{'h', 'e', 'l', 'l', 'o', '\n'}},
      {"truncated jpeg", Data(jpeg.begin(), jpeg.begin() + 100)},
      {"icon", icon.data},
      {"wmf without placeable header", non_placeable},
      {"bmp wider than 16384",
       [] {
         Data d = half_red_half_blue_bmp(2, 1);
         d[18] = 0x01, d[19] = 0x40, d[20] = 0;  // 16385
         return d;
       }()},
      {"gif over 100 million pixels", tolvi::testing::gif(2, 1, {0, 1}, -1, 1, 10001, 10000)},
      {"wmf over 16384", tolvi::testing::placeable_wmf(30000, 100, 96)},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    Surface out(2, 2, 0x123456);
    EXPECT_FALSE(load(data, out));
    EXPECT_EQ(out.width(), 2);
    EXPECT_EQ(out.at(1, 1), 0x123456u);
  }
  Surface out(2, 2, 0x123456);
  for (const std::string& path : {folder_.file("missing.bmp"), folder_.path(), folder_.file("NUL"),
                                  folder_.file("CON.bmp")}) {
    EXPECT_FALSE(loader_.load(path, out)) << path;
  }
  EXPECT_EQ(out.width(), 2);
}

}  // namespace
}  // namespace tolvi::win32
