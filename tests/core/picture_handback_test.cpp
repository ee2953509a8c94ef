// The hand-back of a decoded picture: what the decoder writes is taken back whole;
// a header that is not what was asked, or pixels running past the memory, are refused
// and leave the target alone.
#include "platform/picture_handback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tolvi {
namespace {

// Each pixel gets 1 + 100 * y + x, so a shifted or swapped row shows up; (39, 19) holds 1940.
// Values are never 0, unlike untouched memory, and are distinct only up to a width of 100.
Surface numbered(int w, int h) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.set(x, y, static_cast<Pixel>(1 + 100 * y + x));
  return s;
}

TEST(PictureHandback, WhatIsWrittenIsTakenBackAtTheOwnSizeOrFitted) {
  const Surface picture = numbered(40, 20);
  // Without a box the capacity has to cover the largest picture accepted. A thousandth of it holds
  // the header and these 800 pixels.
  std::vector<uint8_t> memory(handback_capacity(std::nullopt) / 1000);
  ASSERT_TRUE(write_handback(memory, picture, {40, 20}, {0, 0, 40, 20}));
  Surface out;
  Size own;
  ASSERT_TRUE(read_handback(memory, std::nullopt, std::nullopt, out, own));
  EXPECT_EQ(own, (Size{40, 20}));
  EXPECT_TRUE(std::equal(out.pixels().begin(), out.pixels().end(), picture.pixels().begin()));

  Surface fitted;
  fit_picture(numbered(400, 200), {50, 50}, fitted);  // 50 x 25
  std::vector<uint8_t> small(handback_capacity(Size{50, 50}));
  // The size passed beside the fitted pixels is the picture's own, 400 x 200, not that of the
  // pixels. The reader returns it as own and checks the stored size against the fit asked for.
  ASSERT_TRUE(write_handback(small, fitted, {400, 200}, {0, 0, 50, 25}));
  ASSERT_TRUE(read_handback(small, Size{50, 50}, std::nullopt, out, own));
  EXPECT_EQ(own, (Size{400, 200}));
  EXPECT_EQ(out.width(), 50);
  EXPECT_EQ(out.height(), 25);
}

TEST(PictureHandback, APartHandedBackIsTheHeldPartOfTheFitAndSaysWhereItLies) {
  const Surface picture = numbered(300, 100);
  const PictureView view{{100, 50}, 10};
  // The part is tried at the picture's own size and within a fit, where 300 x 100 in a 150 x 150
  // box becomes 150 x 50. The held rectangle is counted in pixels of that whole, not of the
  // original picture.
  for (const std::optional<Size> box : {std::optional<Size>{}, std::optional<Size>{{150, 150}}}) {
    PictureRect held;
    const Surface part = handback_part(picture, box, view, held);
    const Size whole = box ? fit_size(*box, {300, 100}) : Size{300, 100};
    ASSERT_EQ(held, held_part(whole, view));
    std::vector<uint8_t> memory(handback_capacity(box));
    ASSERT_TRUE(write_handback(memory, part, {300, 100}, held));
    Surface out;
    Size own;
    PicturePart got;
    ASSERT_TRUE(read_handback(memory, box, view, out, own, &got));
    EXPECT_EQ(got, (PicturePart{whole, held}));
    EXPECT_TRUE(std::equal(out.pixels().begin(), out.pixels().end(), part.pixels().begin()));
    // The whole picture, or another part, is not what was asked.
    EXPECT_FALSE(read_handback(memory, box, PictureView{{120, 50}, 10}, out, own));
    // Asking without a view means the whole picture, so a stored part must not pass for it.
    EXPECT_FALSE(read_handback(memory, box, std::nullopt, out, own));
  }
}

TEST(PictureHandback, EveryFitOfAnAcceptedPictureFitsTheCapacityForItsBox) {
  const Size box{640, 480};
  // Shapes chosen to strain the rounding: 640 x 639 scales to about 480.75 x 480 in this box, and
  // the thin ones have the longest side accepted, 16384, against a side of 1.
  for (const Size picture : {Size{640, 639}, Size{1, 16384}, Size{16384, 1}, Size{479, 480}}) {
    const Size fit = fit_size(box, picture);
    EXPECT_LE(sizeof(HandbackHeader) + std::size_t(fit.width) * fit.height * sizeof(Pixel),
              handback_capacity(box));
  }
}

TEST(PictureHandback, AHeaderOtherThanAskedOrPixelsPastTheMemoryAreRefused) {
  const Surface picture = numbered(8, 4);
  // Exactly the header and 32 pixels with nothing to spare, so that cutting even one byte leaves
  // too little room.
  std::vector<uint8_t> good(sizeof(HandbackHeader) + 8 * 4 * sizeof(Pixel));
  ASSERT_TRUE(write_handback(good, picture, {8, 4}, {0, 0, 8, 4}));
  // Returns a copy of the good bytes with one change to the header, so the cases stay independent
  // of each other. The header is copied out and back because a byte vector holds no HandbackHeader
  // object to refer to.
  const auto header_with = [&](auto change) {
    std::vector<uint8_t> bytes = good;
    HandbackHeader h;
    std::memcpy(&h, bytes.data(), sizeof h);
    change(h);
    std::memcpy(bytes.data(), &h, sizeof h);
    return bytes;
  };
  // "Nothing written" is all zeros, as fresh memory would be. The good 8 x 4 bytes fail for a 16 x
  // 16 box because the fit there is larger, 16 x 8.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::optional<Size> box;
  } cases[] = {
      {"no header", std::vector<uint8_t>(good.begin(), good.begin() + 10), std::nullopt},
      {"pixels cut short", std::vector<uint8_t>(good.begin(), good.end() - 4), std::nullopt},
      {"nothing written", std::vector<uint8_t>(good.size()), std::nullopt},
      {"a fit when none was asked", header_with([](HandbackHeader& h) { h.own_width = 16; }),
       std::nullopt},
      {"not the fit asked", good, Size{16, 16}},
      {"own size over the side cap",
       header_with([](HandbackHeader& h) { h.own_width = h.width = 16385; }), std::nullopt},
      {"own size over the pixel cap", header_with([](HandbackHeader& h) {
         // Each side is below the side cap, but 10001 * 10001 is 100020001 pixels. Own and stored
         // size change together, so the header does not contradict itself.
         h.own_width = h.own_height = h.width = h.height = 10001;
       }),
       std::nullopt},
      {"negative sizes", header_with([](HandbackHeader& h) { h.own_width = h.width = -8; }),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both targets start with values no case would deliver, so a refusal that had already written
    // part of its result would show.
    Surface out(2, 2, 0x00ABCDEF);
    Size own{3, 3};
    EXPECT_FALSE(read_handback(c.bytes, c.box, std::nullopt, out, own));
    EXPECT_EQ(out.width(), 2);
    EXPECT_EQ(out.at(1, 1), 0x00ABCDEFu);
    EXPECT_EQ(own, (Size{3, 3}));
  }
  // The writer checks the room as well: one byte short of header and pixels is refused.
  EXPECT_FALSE(write_handback(std::span<uint8_t>(good.data(), good.size() - 1), picture, {8, 4},
                              {0, 0, 8, 4}));
}

}  // namespace
}  // namespace tolvi
