// The isolated loader: the real decoder process gives the same pixels as decoding here,
// a fitted load the same as fitting here; special files are refused at once; a decoder
// that crashes, hangs or hands back something else is a failed load.
#include "backends/gtk/isolated_loader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "backends/gtk/pixbuf_loader.h"
#include "backends/posix/picture_file.h"
#include "support/picture_bytes.h"
#include "support/temp_folder.h"

namespace tolvi::gtk {
namespace {

namespace fs = std::filesystem;
using Data = std::vector<uint8_t>;

constexpr Pixel kUntouched = 0x123456;

// A w x h 24-bit BMP whose every pixel differs from its neighbours.
Data numbered_bmp(int w, int h) {
  testing::Bytes b;
  const int row = (w * 3 + 3) & ~3;
  b.text("BM").u32(54 + row * h).u32(0).u32(54);
  b.u32(40).u32(w).u32(h).u16(1).u16(24).u32(0).u32(row * h).u32(2835).u32(2835).u32(0).u32(0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) b.u8(x * 7).u8(y * 5).u8((x + y) * 3);
    for (int pad = w * 3; pad < row; ++pad) b.u8(0);
  }
  return b.data;
}

bool same_pixels(const Surface& a, const Surface& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin());
}

class IsolatedLoaderTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const Data& data) {
    return folder_.write(name, std::string(data.begin(), data.end()));
  }
  // A decoder that is a shell script.
  std::string script(const std::string& name, const std::string& body) {
    return folder_.write(name, "#!/bin/sh\n" + body + "\n", 0700);
  }

  testing::TempFolder folder_;
  fs::path dir_{folder_.path()};
  IsolatedLoader loader_{{}, TOLVI_BINARY};
};

TEST_F(IsolatedLoaderTest, TheDecoderProcessGivesThePixelsOfDecodingAndFittingHere) {
  const std::vector<std::pair<std::string, Data>> pictures = {
      {"wide.bmp", numbered_bmp(37, 20)},
      {"tall.bmp", numbered_bmp(20, 37)},
      {"square.bmp", numbered_bmp(64, 64)},
      {"thin.bmp", numbered_bmp(1, 300)},
      {"rounds-to-square.bmp", numbered_bmp(1280, 1279)},
      {"picture.gif", testing::gif(4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, 3)},
      {"picture.wmf", testing::placeable_wmf(1440, 720, 1440)},
      // Text: the locked-down decoder still reaches the fonts.
      {"sans.wmf", testing::text_wmf(300, 60, "Arial", "Tolvi")},
      {"mono.wmf", testing::text_wmf(300, 60, "Courier New", "Tolvi")},
  };
  const Size boxes[] = {{640, 480}, {800, 600}, {1024, 768}, {100, 100}};
  for (const auto& [name, data] : pictures) {
    SCOPED_TRACE(name);
    const std::string path = write(name, data);
    Surface full;
    ASSERT_TRUE(PixbufLoader().load(path, full));
    if (name.ends_with("sans.wmf")) {
      EXPECT_NE(std::count(full.pixels().begin(), full.pixels().end(), Pixel{0}), 0);  // ink
    }
    Surface own_size;
    ASSERT_TRUE(loader_.load(path, own_size));
    EXPECT_TRUE(same_pixels(own_size, full));
    for (const Size box : boxes) {
      SCOPED_TRACE(box.width);
      Surface want;
      fit_picture(full, box, want);
      Surface got;
      Size own;
      ASSERT_TRUE(loader_.load_fitted(path, box, got, own));
      EXPECT_EQ(own, (Size{full.width(), full.height()}));
      EXPECT_TRUE(same_pixels(got, want));
    }
  }
}

TEST_F(IsolatedLoaderTest, TheDecoderHandsBackOnlyThePartAViewCanShow) {
  // Cut in the decoder: the same pixels as cutting the whole picture here.
  const std::string path = write("big.bmp", numbered_bmp(1500, 700));
  PixbufLoader here;
  struct Case {
    std::optional<Size> box;
    PictureView view;
    PictureRect held;
  };
  const Case cases[] = {
      {std::nullopt, {{640, 480}, 100}, {330, 10, 1170, 690}},   // shown [430, 1070) x [110, 590)
      {std::nullopt, {{2000, 1000}, 100}, {0, 0, 1500, 700}},    // fits: whole
      {std::nullopt, {{1499, 699}, 0}, {1, 1, 1500, 700}},       // odd: one pixel cut left
      {Size{1024, 768}, {{1024, 300}, 20}, {0, 69, 1024, 409}},  // the fit 1024 x 478, cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view.screen.width);
    Surface want;
    PicturePart want_part;
    ASSERT_TRUE(here.load_part(path, c.box, c.view, want, want_part));
    Surface got(2, 2, kUntouched);
    PicturePart part;
    ASSERT_TRUE(loader_.load_part(path, c.box, c.view, got, part));
    EXPECT_EQ(part, want_part);
    EXPECT_EQ(part.held, c.held);
    EXPECT_TRUE(same_pixels(got, want));
  }
}

TEST_F(IsolatedLoaderTest, ALoadGivenUpEndsItsDecoderAtOnceAndFails) {
  const std::string picture = write("p.bmp", numbered_bmp(8, 4));
  const std::string decoder = script("slow", "exec sleep 30");
  IsolatedLoader loader({}, decoder);
  int waits = 0;
  loader.set_wait([&] { ++waits; });
  loader.set_give_up([&] { return waits >= 5; });
  Surface out(2, 2, kUntouched);
  Size own{7, 7};
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(loader.load_fitted(picture, {100, 100}, out, own));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(waits, 5);
  EXPECT_EQ(out.at(1, 1), kUntouched);
}

TEST_F(IsolatedLoaderTest, OnlyRegularFilesOfABoundedSizeAreOpened) {
  const std::string fifo = (dir_ / "fifo.bmp").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string empty = write("empty.bmp", {});
  const std::string huge = write("huge.jpg", {});
  ASSERT_EQ(truncate(huge.c_str(), kMaxPictureFileBytes + 1), 0);  // sparse: costs nothing
  const std::string link = (dir_ / "link.bmp").string();
  fs::create_symlink(fifo, link);
  for (const std::string& path : {fifo, link, empty, huge, dir_.string(), std::string("/dev/zero"),
                                  (dir_ / "missing.bmp").string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(open_picture_file(path), -1);  // and never waits for a FIFO's writer
    Surface out(2, 2, kUntouched);
    Size own{7, 7};
    EXPECT_FALSE(loader_.load(path, out));
    EXPECT_FALSE(loader_.load_fitted(path, {640, 480}, out, own));
    EXPECT_EQ(out.width(), 2);
    EXPECT_EQ(out.at(1, 1), kUntouched);
    EXPECT_EQ(own, (Size{7, 7}));
  }
}

TEST_F(IsolatedLoaderTest, ADecoderThatCrashesHangsOrHandsBackSomethingElseFails) {
  const std::string picture = write("p.bmp", numbered_bmp(8, 4));
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"crash", "echo noise >&2; kill -SEGV $$"},
      {"failure", "exit 3"},
      {"hang", "exec sleep 30"},
      {"nothing handed back", "exit 0"},
      {"a header and no pixels", "printf '3Tol\\010\\000\\000\\000\\004\\000\\000\\000' >&4"},
  };
  const int fd = open_picture_file(picture);
  ASSERT_GE(fd, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string decoder = script(c.name, c.body);
    int waits = 0;
    DecodeJob job;
    job.decoder = decoder.c_str();
    job.picture_fd = fd;
    job.wait = [&] { ++waits; };
    job.time_limit_ms = 300;
    Surface out(2, 2, kUntouched);
    Size own{7, 7};
    EXPECT_FALSE(decode_in_process(job, out, own));
    EXPECT_EQ(out.at(1, 1), kUntouched);
    EXPECT_EQ(own, (Size{7, 7}));
    if (c.body.starts_with("exec sleep")) {
      EXPECT_GT(waits, 10);  // it waited, calling back
    }
  }
  close(fd);
}

TEST_F(IsolatedLoaderTest, TheWaitEndsWithTheDecoderNotWithWhatItLeftRunning) {
  // A decoder that leaves a process behind holding every descriptor it was given.
  const std::string decoder = script("forks", "sleep 30 & exit 3");
  const int fd = open_picture_file(write("p.bmp", numbered_bmp(8, 4)));
  ASSERT_GE(fd, 0);
  DecodeJob job;
  job.decoder = decoder.c_str();
  job.picture_fd = fd;
  job.time_limit_ms = 20'000;
  const auto start = std::chrono::steady_clock::now();
  Surface out;
  Size own;
  EXPECT_FALSE(decode_in_process(job, out, own));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));  // not 20
  close(fd);
}

// A part load started ahead runs its one decoder while the caller goes on: the take
// starts none of its own, letting it go ends the decoder at once, and its time counts
// from its start.
TEST_F(IsolatedLoaderTest, APartReadAheadRunsOneDecoderThatEndsWhenItIsLetGo) {
  const std::string picture = write("p.bmp", numbered_bmp(40, 30));
  const std::string runs = (dir_ / "runs").string();
  const std::string counting =
      script("counting", "echo run >> '" + runs + "'; exec '" TOLVI_BINARY "' \"$@\"");
  const auto count_runs = [&] {
    std::ifstream in(runs);
    int count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
  };
  const PictureView view{{20, 20}, 2};
  IsolatedLoader loader({}, counting);
  loader.start_part(picture, Size{16, 16}, view);
  loader.start_part(picture, Size{16, 16}, view);  // the same: still the one decoder
  Surface ahead, now;
  PicturePart ahead_part, now_part;
  ASSERT_TRUE(loader.take_part(picture, Size{16, 16}, view, ahead, ahead_part));
  EXPECT_EQ(count_runs(), 1);
  ASSERT_TRUE(loader_.load_part(picture, Size{16, 16}, view, now, now_part));
  EXPECT_EQ(ahead_part.held, now_part.held);
  EXPECT_TRUE(same_pixels(ahead, now));

  // Moved on a few bytes at a time between frames (the rest, if any, at the take).
  for (const std::size_t step : {std::size_t{36}, std::size_t{1} << 20}) {
    SCOPED_TRACE(step);
    loader.start_part(picture, Size{40, 30}, view);
    for (int i = 0; i < 300; ++i) {
      loader.advance_ahead(step);
      usleep(2000);
    }
    // Once its hand-back is being read, the part it gives is known before the take.
    for (int i = 0; i < 2500 && !loader.ahead_part(); ++i) {
      loader.advance_ahead(step);
      usleep(2000);
    }
    const std::optional<PicturePart> known = loader.ahead_part();
    ASSERT_TRUE(known.has_value());
    Surface stepped(1, 1, kUntouched);
    PicturePart stepped_part;
    ASSERT_TRUE(loader.take_part(picture, Size{40, 30}, view, stepped, stepped_part));
    EXPECT_EQ(*known, stepped_part);
    EXPECT_EQ(stepped.background(), kUntouched);
    ASSERT_TRUE(loader_.load_part(picture, Size{40, 30}, view, now, now_part));
    EXPECT_EQ(stepped_part.held, now_part.held);
    EXPECT_TRUE(same_pixels(stepped, now));
  }

  const std::string pid_file = (dir_ / "pid").string();
  const std::string hanging = script("hanging", "echo $$ > '" + pid_file + "'; exec sleep 30");
  IsolatedLoader slow({}, hanging);
  slow.set_time_limit_ms(200);
  slow.start_part(picture, Size{16, 16}, view);
  pid_t decoder = 0;
  for (int i = 0; i < 500 && decoder == 0; ++i) {
    std::ifstream(pid_file) >> decoder;
    if (decoder == 0) usleep(10'000);
  }
  ASSERT_GT(decoder, 0);
  slow.drop_ahead();
  EXPECT_NE(kill(decoder, 0), 0);  // killed and reaped, not left to run

  // Moved on once its time is up, it is killed then, not at its take.
  std::remove(pid_file.c_str());
  decoder = 0;
  slow.start_part(picture, Size{16, 16}, view);
  for (int i = 0; i < 500 && decoder == 0; ++i) {
    std::ifstream(pid_file) >> decoder;
    if (decoder == 0) usleep(10'000);
  }
  ASSERT_GT(decoder, 0);
  usleep(300'000);
  slow.advance_ahead(1);
  EXPECT_NE(kill(decoder, 0), 0);

  // Its time is up before it is taken: the take fails without waiting.
  slow.start_part(picture, Size{16, 16}, view);
  usleep(300'000);
  int waits = 0;
  slow.set_wait([&] { ++waits; });
  Surface out(2, 2, kUntouched);
  PicturePart part;
  EXPECT_FALSE(slow.take_part(picture, Size{16, 16}, view, out, part));
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(out.at(1, 1), kUntouched);
}

}  // namespace
}  // namespace tolvi::gtk
