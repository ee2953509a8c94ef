// The saver reads the next picture ahead while the one before is on show: what it
// shows, and in which order, is what it shows loading each picture at its turn.
#include <gtest/gtest.h>

#include <algorithm>

#include "saver_rig.h"

namespace tolvi {
namespace {

using testing::SaverRig;

// The rig with a loader that reads ahead in place of the plain one.
struct ReadAheadRig : SaverRig {
  ReadAheadLoader ahead;
  Tolvi_A reading{settings, host, ahead, random, true};
};

// What happens to the catalogue and the screen between change-overs.
struct Step {
  int change_over;  // after this many change-overs
  const char* what;
};

template <class Loader>
void apply(const Step& step, Loader& loader, testing::ScriptedHost& host, Tolvi_A& screen) {
  const std::string what = step.what;
  if (what == "p3 removed") loader.pictures.erase("p3");
  if (what == "p2 rewritten") loader.pictures["p2"] = testing::numbered(90, 33);
  if (what == "p3 back") loader.pictures["p3"] = testing::numbered(44, 70);
  if (what == "resize") {
    host.width = 500;
    host.height = 300;
    screen.Screen_Resized();
  }
}

// Runs Load, then `change_overs` change-overs with two frames after each, applying
// `steps` as it goes; returns every frame presented, and gives the distance table of
// each picture shown.
template <class Rig>
std::vector<Surface> run_show(Rig& rig, Tolvi_A& screen, auto& loader,
                              const std::vector<Step>& steps, int change_overs,
                              std::vector<DistanceCells>& tables) {
  rig.settings.Interval_Sec = 1;
  rig.settings.Size_Mode = 3;
  rig.settings.Order_Mode = 1;
  rig.host.width = 320;
  rig.host.height = 200;
  rig.add_pictures({{64, 48}, {30, 90}, {200, 100}, {1, 1}});
  loader.pictures = rig.loader.pictures;
  screen.Load();
  for (int k = 0; k <= change_overs; ++k) {
    for (const Step& step : steps) {
      if (step.change_over != k) continue;
      apply(step, loader, rig.host, screen);
      if constexpr (requires { loader.versions; }) {
        for (const char* name : {"p2", "p3"}) ++loader.versions[name];
      }
    }
    tables.push_back(screen.Dist_Table);
    screen.run_frame();
    screen.run_frame();
    if (k < change_overs) screen.Timer2_Timer();
  }
  return rig.host.presented;
}

bool same_frames(const std::vector<Surface>& a, const std::vector<Surface>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const Surface& x, const Surface& y) {
           return x.width() == y.width() && x.height() == y.height() &&
                  std::equal(x.pixels().begin(), x.pixels().end(), y.pixels().begin());
         });
}

TEST(ReadAhead, TheShowIsFrameForFrameTheSameAsLoadingEachPictureAtItsTurn) {
  constexpr int kChangeOvers = 13;  // over three shuffled cycles of four
  const std::vector<std::vector<Step>> cases = {
      {},
      {{2, "p3 removed"}, {5, "p2 rewritten"}, {9, "p3 back"}},
      {{3, "resize"}, {4, "p3 removed"}},
  };
  for (const auto& steps : cases) {
    SCOPED_TRACE(steps.size());
    SaverRig plain;
    std::vector<DistanceCells> want_tables, got_tables;
    const std::vector<Surface> want =
        run_show(plain, plain.screen, plain.loader, steps, kChangeOvers, want_tables);
    ReadAheadRig rig;
    const std::vector<Surface> got =
        run_show(rig, rig.reading, rig.ahead, steps, kChangeOvers, got_tables);
    EXPECT_TRUE(same_frames(got, want));
    EXPECT_TRUE(got_tables == want_tables);
    EXPECT_EQ(rig.reading.Img_Pos, plain.screen.Img_Pos);
    EXPECT_EQ(rig.settings.Play_Order, plain.settings.Play_Order);
    // Every change-over but those after a change found its picture read ahead.
    EXPECT_GE(rig.ahead.taken_ahead, kChangeOvers - static_cast<int>(steps.size()));
  }
}

// A table made a few columns at a time is the table made at once; one aimed at another
// picture or not finished is not taken.
TEST(ReadAhead, ADistanceTableMadeInSlicesIsTheOneMadeAtOnce) {
  const PicturePart part{{301, 120}, {-5, 7, 200, 130}};
  const PictureRect window = distance_window(part);
  ASSERT_EQ(window, (PictureRect{1, 7, 201, 121}));
  DistanceCells at_once;
  add_distance_columns(at_once, part.whole, window, window.left, window.right);
  for (const std::size_t slice : {std::size_t{1}, std::size_t{114 * 3 + 5}, std::size_t{1} << 20}) {
    SCOPED_TRACE(slice);
    DistanceAhead ahead;
    ahead.aim({300, 120}, window);  // another picture first: started afresh below
    ahead.advance(slice);
    ahead.aim(part.whole, window);
    DistanceCells taken;
    bool done = false;
    for (int i = 0; i < 1000 && !done; ++i) {
      EXPECT_FALSE(ahead.take(part.whole, {1, 7, 200, 121}, taken));
      done = ahead.take(part.whole, window, taken);
      if (!done) ahead.advance(slice);
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(taken == at_once);
    EXPECT_FALSE(ahead.take(part.whole, window, taken));  // taken once
  }
}

TEST(ReadAhead, EachStagingStartsReadingThePictureTheNextOneStages) {
  ReadAheadRig rig;
  rig.settings.Interval_Sec = 1;
  rig.settings.Order_Mode = 1;
  rig.add_pictures({{10, 10}, {20, 10}, {30, 10}});
  rig.ahead.pictures = rig.loader.pictures;
  rig.reading.Load();
  std::vector<std::string> staged;
  for (int k = 0; k < 7; ++k) {
    const int position = rig.reading.Img_Pos + 1;
    staged.push_back(rig.settings.File_List[rig.settings.Play_Order[position]]);
    rig.reading.Timer2_Timer();
  }
  // The one read after each staging is the one the next staged, across new orders too.
  ASSERT_EQ(rig.ahead.started.size(), staged.size() + 1);
  EXPECT_TRUE(std::equal(staged.begin(), staged.end(), rig.ahead.started.begin()));
  EXPECT_EQ(rig.ahead.taken_ahead, 7);
}

TEST(ReadAhead, AKeyWhileAPictureIsReadAheadEndsAtOnce) {
  ReadAheadRig rig;
  rig.add_pictures({{10, 10}, {20, 10}});
  rig.ahead.pictures = rig.loader.pictures;
  rig.reading.Load();
  ASSERT_EQ(rig.ahead.started.size(), 1u);
  const std::size_t loads = rig.ahead.asked.size();
  EXPECT_THROW(rig.reading.KeyDown(), testing::ProcessEnded);
  EXPECT_EQ(rig.ahead.asked.size(), loads);  // nothing waited for or taken on the way out
  EXPECT_EQ(rig.ahead.taken_ahead, 0);
}

}  // namespace
}  // namespace tolvi
