// The harness itself: what the other end-to-end tests rely on.
#include "harness.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <filesystem>
#include <string>

namespace tolvi::e2e {
namespace {

TEST(Harness, FindsItsOwnWindowsByUtf8Caption) {
  XServer x(640, 480);
  const WindowId w = x.create_window("Tolviの設定", 120, 80, 10, 20);
  EXPECT_EQ(x.caption(w), "Tolviの設定");
  EXPECT_EQ(x.find_windows("Tolviの設定"), std::vector<WindowId>{w});
  EXPECT_TRUE(x.find_windows("Tolvi").empty());
  const auto g = x.geometry(w);
  EXPECT_EQ(g.x, 10);
  EXPECT_EQ(g.y, 20);
  EXPECT_EQ(g.width, 120);
  x.destroy_window(w);
  EXPECT_TRUE(x.find_windows("Tolviの設定").empty());
  // WM_NAME alone carries a Japanese caption as compound text.
  const WindowId old_style = x.create_window("Tolviの設定", 50, 50, 0, 0, false);
  EXPECT_EQ(x.find_windows("Tolviの設定"), std::vector<WindowId>{old_style});
}

TEST(Harness, ReadsBackTheRootPattern) {
  XServer x(320, 200);
  x.set_root_pattern([](int px, int py) { return static_cast<uint32_t>(px << 16 | py << 8 | 7); });
  const Capture all = x.capture();
  ASSERT_EQ(all.pixels.size(), 320u * 200u);
  EXPECT_EQ(all.at(0, 0), 0x000007u);
  EXPECT_EQ(all.at(200, 100), 0xC86407u);
  EXPECT_EQ(x.pixel(255, 199), 0xFFC707u);
}

TEST(Harness, CountsWindowsOthersMakeOnTheRoot) {
  XServer x(320, 200);
  x.watch_root();
  Display* other = XOpenDisplay(x.display_name().c_str());
  ASSERT_NE(other, nullptr);
  const Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
  XSync(other, False);
  EXPECT_TRUE(x.wait_until([&] { return x.created_windows() == 1; }));
  EXPECT_EQ(x.mapped_windows(), 0);
  XMapWindow(other, w);
  XSync(other, False);
  EXPECT_TRUE(x.wait_until([&] { return x.mapped_windows() == 1; }));
  XCloseDisplay(other);
}

TEST(Harness, TheDefaultCursorIsVisible) {
  XServer x(320, 200);
  x.move_pointer(100, 100);
  EXPECT_FALSE(x.cursor_hidden());
}

TEST(Harness, RunsAPrivateCopyOfTheProgramWithoutADisplay) {
  Program tolvi;
  tolvi.write_ini({{"画像のｻｲｽﾞ", "2"}});
  EXPECT_EQ(tolvi.read_ini(), "[Section]\n画像のｻｲｽﾞ=2\n");
  tolvi.start({"/s"}, "");
  EXPECT_EQ(tolvi.wait_for_exit(10.0), 1);
  EXPECT_FALSE(tolvi.running());
  EXPECT_FALSE(tolvi.stderr_text().empty());
}

// The runtime folder a program started on `x` is given.
std::string runtime_folder_given(XServer& x) {
  Program shell("/bin/sh");
  shell.start({"-c", "printf %s \"$XDG_RUNTIME_DIR\" >&2"}, x.display_name());
  EXPECT_EQ(shell.wait_for_exit(10.0), 0);
  return shell.stderr_text();
}

// Each server has a runtime folder of its own, gone with it: a server given the
// number of one just ended never shares, or loses, a folder with it.
TEST(Harness, EachServerGivesItsProgramsARuntimeFolderOfItsOwn) {
  std::string ended;
  {
    XServer first(64, 64);
    XServer second(64, 64);
    ended = first.runtime_dir();
    EXPECT_EQ(runtime_folder_given(first), ended);
    EXPECT_NE(runtime_folder_given(second), ended);
  }
  EXPECT_FALSE(std::filesystem::exists(ended));
  XServer later(64, 64);  // most often on the first one's number
  EXPECT_NE(later.runtime_dir(), ended);
  EXPECT_TRUE(std::filesystem::is_directory(later.runtime_dir()));
  EXPECT_EQ(runtime_folder_given(later), later.runtime_dir());
}

}  // namespace
}  // namespace tolvi::e2e
