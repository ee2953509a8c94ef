/*
 * Builds small pictures in memory, some saved by gdk-pixbuf and some assembled by the support
 * helpers, and gives each to the loader both as a file and as bytes. Good pictures are checked for
 * their size and for colours at chosen points. Bad ones must be refused with the target surface
 * left as it was. The fixture makes a fresh folder for each test, which holds the file half of
 * each load and is removed afterwards.
 */
#include "backends/gtk/pixbuf_loader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/picture_bytes.h"

namespace tolvi::gtk {
namespace {

namespace fs = std::filesystem;
using Data = std::vector<uint8_t>;

// The top byte is zero, and the WMF test compares with this exactly, so a loader that set that
// byte would fail there.
constexpr Pixel kWhite = 0x00FFFFFF;

// A w x h picture: left half red, right half blue, saved by gdk-pixbuf as `type`.
Data saved_picture(const char* type, int w, int h) {
  // Without alpha a pixel takes three bytes, hence the x * 3 below.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  // Rows may be padded, so the next row starts a stride further on, not w * 3.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      guchar* p = pixels + y * stride + x * 3;
      p[0] = x < w / 2 ? 255 : 0;
      p[1] = 0;
      p[2] = x < w / 2 ? 0 : 255;
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr));
  // Copied before g_free, as the buffer belongs to GLib.
  Data data(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return data;
}

using testing::close_to;

class PixbufLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvi-loader-XXXXXX";
    // mkdtemp writes the real name over the X's, so the pattern must be a writable array and dir_
    // is set only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const Data& data) {
    const fs::path path = dir_ / name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // anyone opens the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    return path.string();
  }

  // Loads through a file and from memory; both must agree.
  bool load(const Data& data, Surface& out) {
    // The file is named without an extension, so the name gives the loader no hint of the format.
    PixbufLoader loader;
    return testing::load_file_and_bytes(loader, load_picture_bytes, write("picture", data), data,
                                        out);
  }

  fs::path dir_;
};

TEST_F(PixbufLoaderTest, BitmapAndJpegComeOutAtTheirOwnSize) {
  Surface bmp;
  ASSERT_TRUE(load(saved_picture("bmp", 6, 3), bmp));
  ASSERT_EQ(bmp.width(), 6);
  ASSERT_EQ(bmp.height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(bmp.at(x, y), x < 3 ? rgb(255, 0, 0) : rgb(0, 0, 255));
  Surface jpeg;
  ASSERT_TRUE(load(saved_picture("jpeg", 32, 16), jpeg));
  ASSERT_EQ(jpeg.width(), 32);
  ASSERT_EQ(jpeg.height(), 16);
  // JPEG is lossy, so the samples stay well away from the colour edge at x = 16 and get a
  // tolerance; the bitmap above must match exactly.
  EXPECT_TRUE(close_to(jpeg.at(4, 8), rgb(255, 0, 0), 40));
  EXPECT_TRUE(close_to(jpeg.at(28, 8), rgb(0, 0, 255), 40));
}

TEST_F(PixbufLoaderTest, PlaceableWmfTakesItsWindowsSize) {
  struct Case {
    int units_w, units_h, inch, width, height;
  };
  // The size is units * 96 / inch: 1440 units at 1440 to the inch give 96 pixels, and 300 x 200 at
  // 576 give 50 x 33, the height being 33.3 before rounding.
  for (const Case c : {Case{1440, 720, 1440, 96, 48}, Case{2540, 1270, 2540, 96, 48},
                       Case{1000, 500, 1000, 96, 48}, Case{300, 200, 576, 50, 33}}) {
    SCOPED_TRACE(c.inch);
    Surface wmf;
    ASSERT_TRUE(load(testing::placeable_wmf(c.units_w, c.units_h, c.inch), wmf));
    EXPECT_EQ(wmf.width(), c.width);
    EXPECT_EQ(wmf.height(), c.height);
    // At 96 x 48 the three samples fall at (24, 24), (72, 12) and (92, 44).
    EXPECT_TRUE(close_to(wmf.at(c.width / 4, c.height / 2), rgb(255, 0, 0), 8));
    EXPECT_EQ(wmf.at(c.width * 3 / 4, c.height / 4), kWhite);  // nothing painted there
    EXPECT_TRUE(
        close_to(wmf.at(c.width - c.height / 10, c.height - c.height / 10), rgb(0, 0, 255), 8));
  }
}

TEST_F(PixbufLoaderTest, UnreadablePicturesFailAndLeaveTheTargetAlone) {
  const Data jpeg = saved_picture("jpeg", 64, 64);
  const Data bmp = saved_picture("bmp", 16, 16);
  Data corrupt_gif = testing::gif(4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, -1);
  corrupt_gif.resize(20);
  Data truncated_gif = testing::gif(16, 16, std::vector<int>(256, 1), -1);
  truncated_gif.resize(truncated_gif.size() - 30);
  Data truncated_wmf = testing::placeable_wmf(1440, 720, 1440);
  truncated_wmf.resize(truncated_wmf.size() - 20);
  Data non_placeable = testing::placeable_wmf(1440, 720, 1440);
  // The placeable header is 22 bytes long; what remains is a plain metafile that no longer states
  // its units per inch.
  non_placeable.erase(non_placeable.begin(), non_placeable.begin() + 22);
  // The PNG is whole, but its format is not accepted. 10001 x 10000 is 100,010,000 pixels with
  // both sides under 16384, so only the area limit can refuse it; 30000 units at 96 to the inch
  // make the WMF 30000 pixels wide.
  const std::pair<const char*, Data> cases[] = {
      {"empty", {}},
      {"text", Data{'h', 'e', 'l', 'l', 'o', '\n'}},
      {"truncated jpeg", Data(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
      {"truncated bmp", Data(bmp.begin(), bmp.begin() + bmp.size() / 2)},
      {"corrupt gif", corrupt_gif},
      {"truncated gif", truncated_gif},
      {"truncated wmf", truncated_wmf},
      {"png", saved_picture("png", 4, 4)},
      {"gif wider than 16384", testing::gif(2, 1, {0, 1}, -1, 1, 16385, 1)},
      {"gif over 100 million pixels", testing::gif(2, 1, {0, 1}, -1, 1, 10001, 10000)},
      {"wmf over 16384", testing::placeable_wmf(30000, 100, 96)},
      {"wmf without placeable header", non_placeable},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    // A size and colour that no case produces, so any write to the target shows.
    Surface out(2, 2, 0x123456);
    EXPECT_FALSE(load(data, out));
    EXPECT_EQ(out.width(), 2);
    EXPECT_EQ(out.at(1, 1), 0x123456u);
  }
  Surface out(2, 2, 0x123456);
  EXPECT_FALSE(PixbufLoader().load((dir_ / "missing.bmp").string(), out));
  EXPECT_FALSE(PixbufLoader().load(dir_.string(), out));
  EXPECT_EQ(out.width(), 2);
}

}  // namespace
}  // namespace tolvi::gtk
