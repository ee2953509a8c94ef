// What every back end's saver window promises (saver/saver_host.h,
// platform/backend_contract.h), as a typed suite instantiated once per back end
// with its rig: the background over the screen once shown, Display where it was
// placed, whole frames only, and a present asked for from inside a yield or from
// inside another present (as a timer tick or a paint may) shown in its turn,
// frames told which rows changed shown whole all the same, and frames made in
// memory the window lends shown as if made in Display.
//
// A rig opens the window (`open()`), says what the screen shows at a point
// (`pixel(x, y)`, after what the window sent has been drawn), and runs the back
// end's loop while a condition waits (`wait_until`).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/surface.h"
#include "saver/frame_copies.h"
#include "saver/saver_host.h"

namespace tolvi::contract {

constexpr Pixel kBackground = rgb(0, 0, 255);
constexpr Pixel kFirst = rgb(255, 0, 0);
constexpr Pixel kSecond = rgb(0, 255, 0);
constexpr int kDisplayW = 64, kDisplayH = 48;

template <class Rig>
class SaverWindowContract : public ::testing::Test {
 protected:
  void SetUp() override {
    window = rig.open();
    ASSERT_NE(window, nullptr);
    window->set_window_background(kBackground);
    left = (window->screen_width() - kDisplayW) / 2;
    top = (window->screen_height() - kDisplayH) / 2;
    window->place_display(left, top, kDisplayW, kDisplayH);
    window->show_window();
  }
  Surface frame(Pixel colour) {
    Surface s(kDisplayW, kDisplayH, colour);
    return s;
  }
  // Every pixel of Display's place shows `colour`, and a pixel beside it the background.
  bool shows(Pixel colour) {
    for (const auto& [x, y] : {std::pair{0, 0},
                               {kDisplayW - 1, kDisplayH - 1},
                               {kDisplayW / 2, kDisplayH / 2},
                               {kDisplayW - 1, 0}}) {
      if (rig.pixel(left + x, top + y) != colour) return false;
    }
    return rig.pixel(left - 2, top + kDisplayH / 2) == kBackground;
  }

  // The middle of each band of kBand rows of Display shows what `display` holds there.
  static constexpr int kBand = kDisplayH / 4;
  bool shows_bands(const Surface& display) {
    for (int y = kBand / 2; y < kDisplayH; y += kBand) {
      if (rig.pixel(left + kDisplayW / 2, top + y) != display.at(kDisplayW / 2, y)) return false;
    }
    return true;
  }

  Rig rig;
  std::unique_ptr<SaverWindow> window;
  int left = 0, top = 0;
};

TYPED_TEST_SUITE_P(SaverWindowContract);

TYPED_TEST_P(SaverWindowContract, TheBackgroundCoversTheScreenAndDisplayShowsWhereItWasPlaced) {
  EXPECT_TRUE(this->rig.wait_until([&] {
    return this->rig.pixel(0, 0) == kBackground &&
           this->rig.pixel(this->window->screen_width() - 1, this->window->screen_height() - 1) ==
               kBackground;
  }));
  const Surface first = this->frame(kFirst);
  this->window->present(first);
  EXPECT_TRUE(this->rig.wait_until([&] { return this->shows(kFirst); }));
}

TYPED_TEST_P(SaverWindowContract, FramesShowWholeNeverPartOfOne) {
  Surface frames[2] = {this->frame(kFirst), this->frame(kSecond)};
  for (int i = 0; i < 20; ++i) {
    this->window->present(frames[i % 2]);
    this->window->yield();
    // Whatever the screen shows of Display is one frame or the other, whole.
    const Pixel corner = this->rig.pixel(this->left, this->top);
    const Pixel opposite = this->rig.pixel(this->left + kDisplayW - 1, this->top + kDisplayH - 1);
    if (corner == kBackground) continue;  // not drawn yet
    EXPECT_EQ(corner, opposite) << "frame " << i;
  }
  EXPECT_TRUE(this->rig.wait_until([&] { return this->shows(kSecond); }));
}

TYPED_TEST_P(SaverWindowContract, APresentFromInsideAYieldOrAPresentIsShownInItsTurn) {
  Surface display = this->frame(kFirst);
  // From inside a yield (a timer tick's frame): shown.
  this->rig.from_the_loop([&] {
    fill_rect(display, 0, 0, kDisplayW, kDisplayH, kSecond);
    this->window->present(display);
  });
  this->window->yield();
  EXPECT_TRUE(this->rig.wait_until([&] { return this->shows(kSecond); }));
  // From inside a present that waits for its frame tick (a change-over run
  // meanwhile draws Display afresh and presents it): both return, and the
  // screen shows what Display holds last.
  fill_rect(display, 0, 0, kDisplayW, kDisplayH, kFirst);
  bool nested_ran = false;
  this->rig.from_the_loop([&] {
    fill_rect(display, 0, 0, kDisplayW, kDisplayH, kSecond);
    this->window->present(display);
    nested_ran = true;
  });
  this->window->present(display);
  EXPECT_TRUE(this->rig.wait_until([&] { return nested_ran && this->shows(kSecond); }));
}

// Rows said changed reach the screen at their own place; the others still show the
// frame before (a host that sends only those rows must put them where they belong).
// Display keeps its pixels where the host wants them, as the saver's does.
TYPED_TEST_P(SaverWindowContract, APresentOfSomeRowsShowsThemOverTheFrameBefore) {
  Surface display;
  if (PixelStorage* storage = this->window->display_storage()) display.set_storage(*storage);
  display.resize(kDisplayW, kDisplayH);
  fill_rect(display, 0, 0, kDisplayW, kDisplayH, kFirst);
  this->window->present(display);
  ASSERT_TRUE(this->rig.wait_until([&] { return this->shows(kFirst); }));
  constexpr int kTop = 10, kBottom = 20;
  fill_rect(display, 0, kTop, kDisplayW, kBottom, kSecond);
  this->window->present_rows(display, kTop, kBottom);
  const auto row_shows = [&](int y, Pixel colour) {
    return this->rig.pixel(this->left, this->top + y) == colour &&
           this->rig.pixel(this->left + kDisplayW - 1, this->top + y) == colour;
  };
  EXPECT_TRUE(this->rig.wait_until([&] {
    return row_shows(kTop, kSecond) && row_shows(kBottom - 1, kSecond) &&
           row_shows(kTop - 1, kFirst) && row_shows(kBottom, kFirst) && row_shows(0, kFirst) &&
           row_shows(kDisplayH - 1, kFirst);
  }));
}

TYPED_TEST_P(SaverWindowContract, FramesToldTheirChangedRowsShowTheWholeOfDisplay) {
  Surface display;
  if (PixelStorage* storage = this->window->display_storage()) display.set_storage(*storage);
  display.resize(kDisplayW, kDisplayH);
  fill_rect(display, 0, 0, kDisplayW, kDisplayH, kFirst);
  this->window->present(display);
  ASSERT_TRUE(this->rig.wait_until([&] { return this->shows_bands(display); }));
  // One band after another changes, each frame told of its own band only: the
  // screen must show every band changed so far, whatever buffers and damage
  // the window sent them with.
  constexpr int kBand = TestFixture::kBand;
  const Pixel colours[] = {kSecond, rgb(255, 255, 0), rgb(0, 255, 255)};
  for (int band = 0; band < 3; ++band) {
    fill_rect(display, 0, band * kBand, kDisplayW, (band + 1) * kBand, colours[band]);
    this->window->present_rows(display, band * kBand, (band + 1) * kBand);
    EXPECT_TRUE(this->rig.wait_until([&] { return this->shows_bands(display); })) << band;
  }
  // A frame that changed nothing leaves it so.
  this->window->present_rows(display, 0, 0);
  EXPECT_TRUE(this->rig.wait_until([&] { return this->shows_bands(display); }));
}

// Frames whose copies are made where the window lends memory for them (as the
// saver makes them whenever it does): each band in turn gets a new colour but
// for a margin at both ends, which must keep the frame before's; the screen
// shows every frame whole, and Display caught up holds the last one. A window
// that lends nothing has them made in Display.
TYPED_TEST_P(SaverWindowContract, FramesMadeInLentMemoryShowAsIfMadeInDisplay) {
  constexpr int kBand = TestFixture::kBand, kMargin = 3;
  Surface display(kDisplayW, kDisplayH, kFirst);
  this->window->present(display);
  ASSERT_TRUE(this->rig.wait_until([&] { return this->shows_bands(display); }));
  Surface want = display;
  const Pixel colours[] = {kSecond, rgb(255, 255, 0), rgb(0, 255, 255), rgb(255, 0, 255)};
  int lent = 0;
  bool behind = false;  // Display lacks the frames made in lent memory
  FrameCopies copies;
  for (int frame = 0; frame < 4; ++frame) {
    const Surface source(kDisplayW, kDisplayH, colours[frame]);
    const int top = frame * kBand;
    copies.copy(display, kMargin, top, kDisplayW - 2 * kMargin, kBand, source, kMargin, top);
    block_copy(want, kMargin, top, kDisplayW - 2 * kMargin, kBand, source, kMargin, top);
    const PixelRect all{0, 0, kDisplayW, kDisplayH};
    LentFrame memory;
    std::optional<PixelRect> rows;
    if (this->window->lend_frame(display, memory))
      rows = copies.flush(memory, display, source, all);
    if (rows) {
      ++lent;
      behind = true;
      this->window->present_lent(display, rows->top, rows->bottom);
    } else {
      if (behind) this->window->catch_up(display);
      behind = false;
      const PixelRect changed = copies.flush(display, source, all);
      this->window->present_rows(display, changed.top, changed.bottom);
    }
    EXPECT_TRUE(this->rig.wait_until([&] {
      for (int y = kBand / 2; y < kDisplayH; y += kBand)
        for (const int x : {1, kDisplayW / 2})
          if (this->rig.pixel(this->left + x, this->top + y) != want.at(x, y)) return false;
      return true;
    })) << "frame "
        << frame;
  }
  if constexpr (requires { TypeParam::kLendsMemory; }) {
    EXPECT_GT(lent, 0);
  }
  if (behind) this->window->catch_up(display);
  for (int y = 0; y < kDisplayH; ++y)
    for (int x = 0; x < kDisplayW; ++x) ASSERT_EQ(display.at(x, y), want.at(x, y)) << x << "," << y;
}

REGISTER_TYPED_TEST_SUITE_P(SaverWindowContract,
                            TheBackgroundCoversTheScreenAndDisplayShowsWhereItWasPlaced,
                            FramesShowWholeNeverPartOfOne,
                            APresentFromInsideAYieldOrAPresentIsShownInItsTurn,
                            APresentOfSomeRowsShowsThemOverTheFrameBefore,
                            FramesToldTheirChangedRowsShowTheWholeOfDisplay,
                            FramesMadeInLentMemoryShowAsIfMadeInDisplay);

}  // namespace tolvi::contract
