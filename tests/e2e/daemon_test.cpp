// Tolvi under the real xscreensaver daemon: started by it inside its window
// on activation, showing the pictures in their order, gone at once when the
// user comes back, and one process per monitor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "picture_files.h"
#include "saver_run.h"
#include "screensaver_daemon.h"

namespace tolvi::e2e {
namespace {

constexpr double kReadySeconds = 20.0;
constexpr double kLaunchSeconds = 15.0;
// Gone within this many seconds of the daemon's taking a key or a command to end
// the show, with pictures that change every kLongInterval seconds.
constexpr double kGoneSeconds = 5.0;
// The daemon's answer to -deactivate, however loaded the machine is.
constexpr double kUnblankSeconds = 10.0;
constexpr const char* kLongInterval = "60";
// What the daemon logs as it takes input that ends the show.
constexpr const char* kUnblankingLine = ": unblanking";

// The daemon on its own server, with the program and three pictures whose
// sorted order (by code unit) is yellow, magenta, green, at interval 1.
class Daemon : public testing::Test {
 protected:
  explicit Daemon(int width = 640, int height = 480) : run(width, height) {}

  void SetUp() override {
    // The daemon runs its programs only as an ordinary user; handing it one
    // takes the rights to change user.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the daemon as an unprivileged user";
    run.add_picture("b.bmp", solid_bmp(300, 200, kGreen));
    run.add_picture("C.bmp", solid_bmp(300, 200, kYellow));
    run.add_picture("a.bmp", solid_bmp(300, 200, kMagenta));
    write_settings("1");
    run.pictures.share();
    run.tolvi.share();
  }

  void write_settings(const std::string& interval) {
    run.tolvi.write_ini({{kKeyFolder, run.pictures.path()},
                         {kKeyColor, kBlueSetting},
                         {kKeyOrder, "0"},
                         {kKeySize, "2"},
                         {kKeyInterval, interval}});
  }

  void start_daemon() {
    daemon = std::make_unique<ScreenSaverDaemon>(run.x, run.tolvi.binary() + " --root");
    ASSERT_TRUE(daemon->wait_ready(kReadySeconds)) << daemon->log();
  }

  // The processes the daemon started, once there are `count` of them and each
  // names its window: a process caught while it is still starting the program
  // shows the program but no environment yet.
  std::vector<HostedProcess> wait_for_processes(size_t count) {
    std::vector<HostedProcess> found;
    run.x.wait_until(
        [&] {
          found = processes_of(run.tolvi.binary());
          return found.size() == count &&
                 std::all_of(found.begin(), found.end(), [](auto& p) { return p.window != 0; });
        },
        kLaunchSeconds);
    return found;
  }

  // How long until none of the program's processes is left (none: not within `seconds`).
  std::optional<std::chrono::milliseconds> time_until_gone(
      std::chrono::steady_clock::time_point since, double seconds) {
    if (!run.x.wait_until([&] { return processes_of(run.tolvi.binary()).empty(); }, seconds))
      return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 since);
  }

  bool unblanking() const { return daemon->log().find(kUnblankingLine) != std::string::npos; }

  // Asks the daemon to end the show, then expects the program gone soon after the
  // daemon says it unblanks: how long the daemon takes to get there is its own affair.
  void deactivate() {
    ASSERT_EQ(daemon->command("-deactivate"), 0);
    ASSERT_TRUE(run.x.wait_until([&] { return unblanking(); }, kUnblankSeconds)) << daemon->log();
    EXPECT_TRUE(time_until_gone(std::chrono::steady_clock::now(), kGoneSeconds).has_value())
        << "still running " << kGoneSeconds << " s after the daemon unblanked\n"
        << daemon->log();
  }

  SaverRun run;
  std::unique_ptr<ScreenSaverDaemon> daemon;
};

TEST_F(Daemon, ActivationShowsThePicturesInTheDaemonsWindowInOrderAndDeactivationEndsIt) {
  start_daemon();
  ASSERT_EQ(daemon->command("-activate"), 0);
  const std::vector<HostedProcess> started = wait_for_processes(1);
  ASSERT_EQ(started.size(), 1u) << daemon->log();
  const auto g = run.x.geometry(started[0].window);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.width, 640);
  EXPECT_EQ(g.height, 480);
  const std::vector<uint32_t> runs = run.colour_runs(320, 240, 4, kBlue, 15.0);
  // The first run may be any picture the show had reached when sampling began.
  ASSERT_EQ(runs.size(), 4u);
  const std::vector<uint32_t> cycle = {kYellow, kMagenta, kGreen};
  size_t first = 0;
  while (first < cycle.size() && cycle[first] != runs[1]) ++first;
  ASSERT_LT(first, cycle.size());
  EXPECT_EQ(runs[2], cycle[(first + 1) % 3]);
  EXPECT_EQ(runs[3], cycle[(first + 2) % 3]);

  deactivate();
}

TEST_F(Daemon, AKeyEndsItAtOnce) {
  // At the longest interval the dialog offers, a show that ended only at its next
  // change-over would outlast the bound by far; "at once" is well inside it however
  // loaded the machine is.
  write_settings(kLongInterval);
  start_daemon();
  ASSERT_EQ(daemon->command("-activate"), 0);
  ASSERT_EQ(wait_for_processes(1).size(), 1u) << daemon->log();
  ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(320, 240) != 0; }, 10.0));
  // The daemon takes no notice of input in the first moments after blanking: the
  // key is pressed again until the daemon takes one (it logs that it unblanks), and
  // the time counts from that press.
  bool taken = false;
  std::optional<std::chrono::milliseconds> gone;
  for (int press = 0; press < 20 && !taken; ++press) {
    const auto pressed = std::chrono::steady_clock::now();
    run.x.key("a");
    taken = run.x.wait_until([&] { return unblanking(); }, 0.5);
    if (taken) gone = time_until_gone(pressed, kGoneSeconds);
  }
  ASSERT_TRUE(taken) << daemon->log();
  EXPECT_TRUE(gone.has_value()) << "still running " << kGoneSeconds
                                << " s after the key the daemon took\n"
                                << daemon->log();
}

class TwoMonitors : public Daemon {
 protected:
  TwoMonitors() : Daemon(800, 480) {}
};

TEST_F(TwoMonitors, OneProcessWavesEachMonitor) {
  const std::vector<XServer::Monitor> monitors = {{0, 0, 400, 480}, {400, 0, 400, 480}};
  run.x.set_monitors(monitors);
  start_daemon();
  ASSERT_EQ(daemon->command("-activate"), 0);
  const std::vector<HostedProcess> started = wait_for_processes(2);
  ASSERT_EQ(started.size(), 2u) << daemon->log();
  std::vector<int> lefts;
  for (const HostedProcess& p : started) {
    const auto g = run.x.geometry(p.window);
    EXPECT_EQ(g.width, 400);
    EXPECT_EQ(g.height, 480);
    lefts.push_back(g.x);
  }
  std::sort(lefts.begin(), lefts.end());
  EXPECT_EQ(lefts, (std::vector<int>{0, 400}));
  // Each monitor's centre goes through the pictures, its edge stays background.
  for (const XServer::Monitor& m : monitors) {
    const int cx = m.x + m.width / 2, cy = m.y + m.height / 2;
    // The daemon's window is black until that monitor's show draws its first frame.
    ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(cx, cy) != 0; }, 10.0));
    const std::vector<uint32_t> runs = run.colour_runs(cx, cy, 3, kBlue, 10.0);
    EXPECT_EQ(runs.size(), 3u) << "monitor at " << m.x;
    for (const uint32_t c : runs)
      EXPECT_TRUE(c == kYellow || c == kMagenta || c == kGreen) << std::hex << c;
    EXPECT_EQ(run.x.pixel(m.x + 10, cy), kBlue);
  }
  deactivate();
}

}  // namespace
}  // namespace tolvi::e2e
