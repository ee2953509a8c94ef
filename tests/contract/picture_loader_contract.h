// What every back end's PictureLoader promises (platform/picture_loader.h), as a
// typed suite instantiated once per back end with its rig (contract_rig.h): the
// kinds at their own size, the first frame of a GIF with its transparency in
// white, a fitted load, and failures that leave the target alone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture_loader.h"
#include "support/picture_bytes.h"

namespace tolvi::contract {

using Data = std::vector<uint8_t>;
using testing::half_red_half_blue_bmp;

constexpr Pixel kWhite = 0x00FFFFFF;

template <class Rig>
class PictureLoaderContract : public ::testing::Test {
 protected:
  // Loads `data` through a file and, from memory, through the back end's decoder:
  // both must agree.
  bool load(const Data& data, Surface& out) {
    auto loader = rig.loader();
    const std::string path = rig.write("picture", std::string(data.begin(), data.end()));
    return testing::load_file_and_bytes(
        *loader, [this](const Data& d, Surface& s) { return rig.from_bytes(d, s); }, path, data,
        out);
  }
  Rig rig;
};

TYPED_TEST_SUITE_P(PictureLoaderContract);

TYPED_TEST_P(PictureLoaderContract, ABitmapComesOutAtItsOwnSizePixelForPixel) {
  Surface picture;
  ASSERT_TRUE(this->load(half_red_half_blue_bmp(6, 3), picture));
  ASSERT_EQ(picture.width(), 6);
  ASSERT_EQ(picture.height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(picture.at(x, y), x < 3 ? rgb(255, 0, 0) : rgb(0, 0, 255));
}

TYPED_TEST_P(PictureLoaderContract, AGifGivesItsFirstFrameWithTransparencyInWhite) {
  Surface gif;
  ASSERT_TRUE(this->load(testing::gif(4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, 3, 2), gif));
  ASSERT_EQ(gif.width(), 4);
  ASSERT_EQ(gif.height(), 2);
  const Pixel want[2][4] = {{rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), kWhite},
                            {kWhite, rgb(0, 0, 255), rgb(0, 255, 0), rgb(255, 0, 0)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(gif.at(x, y), want[y][x]) << x << "," << y;
}

TYPED_TEST_P(PictureLoaderContract, AFittedLoadGivesThePictureFittedIntoTheBoxAndItsOwnSize) {
  auto loader = this->rig.loader();
  const Data bmp = half_red_half_blue_bmp(400, 300);
  const std::string path = this->rig.write("wide.bmp", std::string(bmp.begin(), bmp.end()));
  Surface out;
  Size own;
  ASSERT_TRUE(loader->load_fitted(path, {100, 100}, out, own));
  EXPECT_EQ(own, (Size{400, 300}));
  ASSERT_EQ(out.width(), 100);
  ASSERT_EQ(out.height(), 75);
  EXPECT_EQ(out.at(10, 37), rgb(255, 0, 0));
  EXPECT_EQ(out.at(90, 37), rgb(0, 0, 255));
}

TYPED_TEST_P(PictureLoaderContract, WhatIsNoPictureOrNoFileFailsAndLeavesTheTargetAlone) {
  Data corrupt_gif = testing::gif(4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, -1);
  corrupt_gif.resize(20);
  const std::pair<const char*, Data> cases[] = {
      {"empty", {}},
      {"text", Data{'h', 'e', 'l', 'l', 'o', '\n'}},
      {"corrupt gif", corrupt_gif},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    Surface target(3, 2, rgb(1, 2, 3));
    EXPECT_FALSE(this->load(data, target));
    EXPECT_EQ(target.width(), 3);
    EXPECT_EQ(target.at(2, 1), rgb(1, 2, 3));
  }
  auto loader = this->rig.loader();
  Surface target(3, 2, rgb(1, 2, 3));
  EXPECT_FALSE(loader->load(this->rig.path("missing.bmp"), target));
  EXPECT_EQ(target.at(0, 0), rgb(1, 2, 3));
}

// A part load started ahead and taken later gives what a part load made at the take
// gives, whatever happened to the file in between.
TYPED_TEST_P(PictureLoaderContract, APartReadAheadGivesWhatALoadGivesWhenItIsTaken) {
  const Data wide = half_red_half_blue_bmp(400, 300);
  const Data tall = half_red_half_blue_bmp(30, 60);
  const Data text{'h', 'e', 'l', 'l', 'o', '\n'};
  const std::optional<Size> box = Size{100, 100};
  const PictureView view{{60, 40}, 5};  // a part of the 100 x 75 fit
  struct Case {
    const char* name;
    Data before;
    std::optional<Data> after;  // the file rewritten with it; none: removed
    std::optional<Size> take_box = Size{100, 100};
  };
  const Case cases[] = {
      {"unchanged", wide, wide},
      {"removed", wide, std::nullopt},
      {"rewritten", wide, tall},
      {"no picture", text, text},
      {"a picture only once rewritten", text, tall},
      {"taken with another box", wide, wide, Size{50, 50}},
      {"taken at its own size", wide, wide, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loader = this->rig.loader();
    const std::string path =
        this->rig.write("ahead.bmp", std::string(c.before.begin(), c.before.end()));
    loader->start_part(path, box, view);
    if (c.after) {
      if (*c.after != c.before)
        this->rig.write("ahead.bmp", std::string(c.after->begin(), c.after->end()));
    } else {
      this->rig.remove("ahead.bmp");
    }
    Surface want(3, 2, rgb(1, 2, 3));
    PicturePart want_part;
    const bool loads = this->rig.loader()->load_part(path, c.take_box, view, want, want_part);
    Surface got(3, 2, rgb(1, 2, 3));
    PicturePart got_part;
    EXPECT_EQ(loader->take_part(path, c.take_box, view, got, got_part), loads);
    ASSERT_EQ(got.width(), want.width());
    ASSERT_EQ(got.height(), want.height());
    EXPECT_TRUE(std::equal(got.pixels().begin(), got.pixels().end(), want.pixels().begin()));
    if (loads) {
      EXPECT_EQ(got_part.held, want_part.held);
    }
  }
  // Nothing started: a take is a load.
  auto loader = this->rig.loader();
  const std::string path = this->rig.write("plain.bmp", std::string(wide.begin(), wide.end()));
  Surface got;
  PicturePart part;
  ASSERT_TRUE(loader->take_part(path, box, view, got, part));
  EXPECT_EQ(part.whole, (Size{100, 75}));
}

REGISTER_TYPED_TEST_SUITE_P(PictureLoaderContract, ABitmapComesOutAtItsOwnSizePixelForPixel,
                            AGifGivesItsFirstFrameWithTransparencyInWhite,
                            AFittedLoadGivesThePictureFittedIntoTheBoxAndItsOwnSize,
                            WhatIsNoPictureOrNoFileFailsAndLeavesTheTargetAlone,
                            APartReadAheadGivesWhatALoadGivesWhenItIsTaken);

}  // namespace tolvi::contract
