// Start-up of the real program: the instance test, the missing display and
// the switches that end the process.
#include <gtest/gtest.h>

#include "harness.h"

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
