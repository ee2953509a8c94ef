// A picture larger than the screen is held only in part (the part shown and the
// largest displacement round it): the frames on the screen must be the very frames
// that the whole picture gives.
#include <gtest/gtest.h>

#include "saver_rig.h"

namespace tolvi {
namespace {

using testing::Placement;
using testing::SaverRig;

// Hands back every picture whole, whatever the view: the saver then holds it all.
class WholeLoader : public MemoryLoader {
 public:
  bool load_part(const std::string& path, std::optional<Size> box, const PictureView&, Surface& out,
                 PicturePart& part) override {
    Size own;
    Surface picture(0, 0, out.background());
    if (box ? !load_fitted(path, *box, picture, own) : !load(path, picture)) return false;
    part = {{picture.width(), picture.height()}, {0, 0, picture.width(), picture.height()}};
    out = std::move(picture);
    return true;
  }
};

constexpr int kScreenW = 160;
constexpr int kScreenH = 120;
constexpr Pixel kBack = 0x00102030;

// What the screen showed at each present: the background, Display at its place.
std::vector<Surface> screens(const testing::ScriptedHost& host) {
  std::vector<Surface> out;
  for (std::size_t i = 0; i < host.presented.size(); ++i) {
    Surface screen(kScreenW, kScreenH, kBack);
    const Placement& at = host.presented_at[i];
    const Surface& display = host.presented[i];
    block_copy(screen, at.left, at.top, display.width(), display.height(), display, 0, 0);
    out.push_back(std::move(screen));
  }
  return out;
}

// One saver run: on each picture in turn, each effect at the largest amplitude of its
// range for two frames; then a change-over to the next picture inside a frame.
template <class Rig>
std::vector<Surface> run_show(Rig& rig, int16_t size_mode,
                              const std::vector<std::pair<int, int>>& pictures) {
  rig.host.width = kScreenW;
  rig.host.height = kScreenH;
  rig.settings.Size_Mode = size_mode;
  rig.settings.Interval_Sec = 1;
  rig.settings.Back_Color = colorref_from_pixel(kBack);
  rig.add_pictures(pictures);
  rig.screen.Load();
  struct Wave {
    int16_t effect;
    int32_t freq, amp, block;
  };
  for (std::size_t picture = 0; picture < pictures.size(); ++picture) {
    for (const Wave w : {Wave{1, 7, 100, 0}, Wave{2, 13, 100, 0}, Wave{3, 5, 20, 0},
                         Wave{4, 2, 30, 10}, Wave{5, 3, 15, 26}, Wave{5, 4, 15, 10}}) {
      rig.screen.Effect_No = w.effect;
      rig.screen.Wave_Freq = w.freq;
      rig.screen.Wave_Amp = w.amp;
      rig.screen.Block_Size = w.block;
      for (int frame = 0; frame < 2; ++frame) rig.screen.run_frame();
    }
    const int change_at = rig.host.yields + 40;
    rig.host.on_yield = [&rig, change_at] {
      if (rig.host.yields == change_at) rig.screen.Timer2_Timer();
    };
    rig.screen.run_frame();
    rig.host.on_yield = nullptr;
  }
  return screens(rig.host);
}

struct HeldRig : SaverRig {};
struct WholeRig {
  Settings settings;
  testing::ScriptedHost host;
  WholeLoader loader;
  testing::SteppingClock clock;
  Random random{clock};
  Tolvi_A screen{settings, host, loader, random, true};
  void add_pictures(const std::vector<std::pair<int, int>>& sizes) {
    testing::add_pictures(settings, loader, random, sizes);
  }
};

TEST(HeldPart, FramesOnTheScreenAreThoseOfTheWholePicture) {
  struct Case {
    int16_t mode;
    std::vector<std::pair<int, int>> pictures;
  };
  // Larger than the screen and its margins both ways, one way only, odd and even
  // differences, smaller; mode 3 with a fit taller than the screen.
  const Case cases[] = {
      {2, {{701, 500}, {480, 90}, {91, 407}, {100, 60}, {700, 501}}},
      {3, {{1000, 900}, {301, 300}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    HeldRig held;
    WholeRig whole;
    const std::vector<Surface> got = run_show(held, c.mode, c.pictures);
    const std::vector<Surface> want = run_show(whole, c.mode, c.pictures);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_GT(got.size(), 2 * 6 * c.pictures.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      const auto g = got[i].pixels();
      const auto w = want[i].pixels();
      ASSERT_TRUE(std::equal(g.begin(), g.end(), w.begin())) << "frame " << i;
    }
    // Held only in part: the largest picture's part is the screen and the margins.
    EXPECT_LE(held.screen.Master.width(), kScreenW + 2 * Tolvi_A::largest_displacement());
  }
}

}  // namespace
}  // namespace tolvi
