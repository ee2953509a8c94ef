// Start-up of the real program: the instance test, the missing display and
// the switches that end the process.
#include <gtest/gtest.h>

#include "harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tolvi::e2e {
namespace {

constexpr double kAtOnce = 5.0;  // seconds; "at once" with room for a loaded machine

const std::vector<std::vector<std::string>> kEveryMode = {{"/s"}, {},     {"/c"},     {"/p", "123"},
                                                          {"/x"}, {"/S"}, {"-c:5678"}};

void expect_refused_beside(const std::string& caption, bool net_wm_name) {
  XServer x(640, 480);
  x.create_window(caption, 100, 50, 0, 0, net_wm_name);
  x.watch_root();
  for (const auto& args : kEveryMode) {
    SCOPED_TRACE(args.empty() ? "(no arguments)" : args[0]);
    Program tolvi;
    tolvi.start(args, x.display_name());
    EXPECT_EQ(tolvi.wait_for_exit(kAtOnce), 0);
    EXPECT_EQ(tolvi.stderr_text(), "");
    EXPECT_EQ(x.created_windows(), 0);
    EXPECT_EQ(tolvi.read_ini(), "");  // nothing written either
  }
}

TEST(Startup, EveryModeEndsAtOnceBesideAnOpenSaver) {
  expect_refused_beside("Tolvi_AA", true);
}

TEST(Startup, EveryModeEndsAtOnceBesideAnOpenDialog) {
  expect_refused_beside("Tolviの設定", true);
}

TEST(Startup, AnOldStyleCaptionCountsToo) {
  expect_refused_beside("Tolviの設定", false);
}

// Starts the saver beside whatever the test made and tells whether it was
// refused: ended at once, silently, with status 0. A saver that starts keeps
// running (or, while it is not built, says so) and is killed.
bool saver_refused(XServer& x) {
  Program tolvi;
  tolvi.start({"/s"}, x.display_name());
  const auto status = tolvi.wait_for_exit(2.0);
  return status == 0 && tolvi.stderr_text().empty();
}

WindowId unmapped_window(XServer& x, const std::string& caption) {
  Display* d = x.display();
  const Window w = XCreateSimpleWindow(d, x.root(), 0, 0, 10, 10, 0, 0, 0);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False),
                  8, PropModeReplace, reinterpret_cast<const unsigned char*>(caption.data()),
                  static_cast<int>(caption.size()));
  XSync(d, False);
  return w;
}

TEST(Startup, AnUnmappedWindowWithTheCaptionCounts) {
  XServer x(640, 480);
  unmapped_window(x, "Tolvi_A");         // other captions, unmapped and mapped
  x.create_window("Tolvi_AA ", 20, 20);  //
  EXPECT_FALSE(saver_refused(x));
  unmapped_window(x, "Tolvi_AA");  // a saver still loading, its window not shown yet
  EXPECT_TRUE(saver_refused(x));
}

bool unmapped(XServer& x, WindowId w) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(x.display(), w, &attributes) && attributes.map_state == IsUnmapped;
}

// A running preview leaves GTK's unmapped leader window on the root, captioned
// with the program's name; neither it nor the preview stops a saver.
TEST(Startup, ARunningPreviewDoesNotStopASaver) {
  XServer x(640, 480);
  const WindowId host = x.create_window("host", 160, 120);
  Program preview;
  preview.start({"/p", std::to_string(host)}, x.display_name());
  const auto leader_shown = [&] {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(x.display(), x.root(), &root, &parent, &kids, &count)) {
      for (unsigned i = 0; i < count && !found; ++i)
        found = x.caption(kids[i]) == "tolvi" && unmapped(x, kids[i]);
    }
    if (kids) XFree(kids);
    return found;
  };
  ASSERT_TRUE(x.wait_until(leader_shown, kAtOnce));
  EXPECT_FALSE(saver_refused(x));
  EXPECT_TRUE(preview.running());
}

TEST(Startup, WithoutADisplayEveryModeEndsWithOneLineAndStatus1) {
  auto modes = kEveryMode;
  modes.push_back({"/a"});
  for (const auto& args : modes) {
    SCOPED_TRACE(args.empty() ? "(no arguments)" : args[0]);
    Program tolvi;
    tolvi.start(args, "");
    EXPECT_EQ(tolvi.wait_for_exit(kAtOnce), 1);
    const std::string message = tolvi.stderr_text();
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
  }
}

TEST(Startup, UnknownSwitchesEndWithStatus0AndNoWindow) {
  XServer x(640, 480);
  x.watch_root();
  for (const auto& args : std::vector<std::vector<std::string>>{{"/a"}, {"s"}, {"x"}, {"/", "s"}}) {
    SCOPED_TRACE(args[0]);
    Program tolvi;
    tolvi.write_ini({{"画像のｻｲｽﾞ", "2"}});
    tolvi.start(args, x.display_name());
    EXPECT_EQ(tolvi.wait_for_exit(kAtOnce), 0);
    EXPECT_EQ(tolvi.stderr_text(), "");
    EXPECT_EQ(x.created_windows(), 0);
  }
}

}  // namespace
}  // namespace tolvi::e2e
