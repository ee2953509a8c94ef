// tolvi.scr /p <hwnd> under Wine: the preview window becomes a child of the
// host's window, sized to its client area, and ends when the host goes.
// Wine 8 does not show the drawing of a child window whose parent belongs to
// another process (the host's own background stays on the screen), so the
// child's pixels are not read back here; what it draws is the core's preview
// picture, tested in the unit tests.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "wine_session.h"

namespace tolvi::e2e {
namespace {

constexpr double kStartSeconds = 20.0;
constexpr double kExitSeconds = 5.0;

// The host's answer to "children" once it reports `wanted`, or its last answer.
std::string children_until(WineProcess& host, const std::string& wanted, double seconds) {
  std::string answer;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    host.send("children");
    answer = host.read_line(kExitSeconds).value_or("");
    if (answer == wanted) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return answer;
}

TEST(WinePreview, MakesItsChildInTheHostAndEndsWhenTheHostIsDestroyed) {
  WineProcess host;
  host.start(preview_host_program(), {"152", "112"});
  const std::optional<std::string> handle = host.read_line(kStartSeconds);
  ASSERT_TRUE(handle.has_value());
  ASSERT_NE(*handle, "0");

  WineTolvi tolvi;
  tolvi.start({"/p", *handle});
  EXPECT_EQ(children_until(host, "1 152 112", kStartSeconds), "1 152 112");
  EXPECT_TRUE(tolvi.process().running());

  host.send("close");
  EXPECT_EQ(host.read_line(kExitSeconds), "closed");
  EXPECT_EQ(tolvi.process().wait_for_exit(kExitSeconds), 0);
  host.send("quit");
}

TEST(WinePreview, AHandleThatNamesNoWindowEndsAtOnce) {
  WineTolvi tolvi;
  tolvi.start({"/p", "12345"});
  EXPECT_EQ(tolvi.process().wait_for_exit(kExitSeconds), 0);
}

}  // namespace
}  // namespace tolvi::e2e
