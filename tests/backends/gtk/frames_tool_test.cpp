// The frame tool, run as a program beside this test in the build folder.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Found from the running test's own executable, so the working directory doesn't matter.
fs::path tool() {
  return fs::read_symlink("/proc/self/exe").parent_path() / "tolvi-frames";
}

struct Ppm {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // Rows are stored top to bottom without padding, three bytes a pixel: in a 640-wide picture,
  // (320, 240) starts at byte (240 * 640 + 320) * 3 = 461760. Nothing checks the range, so x and y
  // must lie inside the picture.
  const unsigned char* at(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  }
};

Ppm read_ppm(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  Ppm ppm;
  in >> magic >> ppm.width >> ppm.height >> max;
  // Extraction stops right after the maximum's digits. The one whitespace byte that follows must
  // go, or every colour byte would shift by one and the size check below would fail.
  in.get();
  ppm.rgb.assign(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(magic, "P6");
  EXPECT_EQ(max, 255);
  EXPECT_EQ(ppm.rgb.size(), static_cast<std::size_t>(ppm.width) * ppm.height * 3);
  return ppm;
}

class FramesTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/tolvi-frames-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // 64 x 48, green everywhere.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 64, 48);
    // The fill colour is RGBA: red 0, green 255, blue 0, alpha 255.
    gdk_pixbuf_fill(pixbuf, 0x00FF00FF);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, (dir_ / "green.bmp").c_str(), "bmp", nullptr, nullptr));
    g_object_unref(pixbuf);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Gives the tool's exit code, or -1 without a normal exit. Standard error lands in dir_/err,
  // overwritten by each run.
  int run(const std::string& arguments) {
    const std::string command = tool().string() + " " + arguments + " 2>" + (dir_ / "err").string();
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

TEST_F(FramesTool, WritesDisplayAndMasterAtTheStagedSize) {
  const fs::path out = dir_ / "out.ppm", master = dir_ / "master.ppm";
  ASSERT_EQ(run((dir_ / "green.bmp").string() +
                " --size-mode 0 --screen 1024x768 --back-color 255 --effect 1 --freq 10 --amp 20"
                " --block 10 --frames 2 --out " +
                out.string() + " --master-out " + master.string()),
            0);
  const Ppm display = read_ppm(out);
  const Ppm staged = read_ppm(master);
  EXPECT_EQ(display.width, 640);
  EXPECT_EQ(display.height, 480);
  EXPECT_EQ(staged.width, 640);
  EXPECT_EQ(staged.height, 480);
  // --back-color holds red in its low byte, so 255 is pure red; 16711680 (0xFF0000) in the next
  // test is pure blue.
  const unsigned char red[3] = {255, 0, 0}, green[3] = {0, 255, 0};
  EXPECT_TRUE(std::equal(red, red + 3, display.at(320, 0)));  // row 0 keeps the background
  EXPECT_TRUE(std::equal(green, green + 3, display.at(320, 240)));
  // The master holds the picture even in row 0, where the display still shows background.
  EXPECT_TRUE(std::equal(green, green + 3, staged.at(0, 0)));
}

TEST_F(FramesTool, NoFramesLeaveTheBackground) {
  const fs::path out = dir_ / "out.ppm";
  ASSERT_EQ(run((dir_ / "green.bmp").string() +
                " --size-mode 2 --back-color 16711680 --frames 0 --out " + out.string()),
            0);
  const Ppm display = read_ppm(out);
  // Also keeps the loop below from passing on an empty picture. The green picture has blue 0, so a
  // single drawn pixel would fail it.
  ASSERT_EQ(display.width, 64);
  for (int y = 0; y < display.height; ++y)
    for (int x = 0; x < display.width; ++x) ASSERT_EQ(display.at(x, y)[2], 255) << x << "," << y;
}

TEST_F(FramesTool, UnreadablePictureExitsWithOne) {
  std::ofstream(dir_ / "bad.bmp") << "not a picture";
  EXPECT_EQ(run((dir_ / "bad.bmp").string() + " --out " + (dir_ / "out.ppm").string()), 1);
  std::ifstream err(dir_ / "err");
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(err), {}).find("bad.bmp"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "out.ppm"));
}

}  // namespace
