// Hostile pictures in the saver's folder: files that are no pictures, pictures that claim
// to be huge, a decoder that crashes or takes long. The show goes on, input still ends it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"
#include "picture_files.h"
#include "platform/process_loader.h"
#include "process_lives.h"
#include "saver_run.h"
#include "startup/settings_keys.h"
#include "support/picture_bytes.h"

namespace tolvi::e2e {
namespace {

constexpr double kDecoderSeconds = 10.0;
constexpr double kKeyExitSeconds = 0.5;  // at most 100 ms when idle; generous under load
// How much earlier than the program's limit a decoder may have been last seen alive
// and still count as ended by it: the samples between two looks at /proc.
constexpr double kLimitSlackSeconds = 1.0;

std::string text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// A 102-byte WMF that draws over 10000 x 10000 pixels: seconds of decoding.
std::string slow_wmf() {
  return text(testing::placeable_wmf(10000, 10000, 96));
}

// Green a.bmp, then `middle` as b.*, then yellow c.bmp, at one a second.
void start_three(SaverRun& run, const std::string& middle_name, const std::string& middle,
                 const std::string& size_mode = "2") {
  run.add_picture("a.bmp", solid_bmp(300, 200, kGreen));
  run.add_picture(middle_name, middle);
  run.add_picture("c.bmp", solid_bmp(300, 200, kYellow));
  run.start({{kKeyOrder, "0"}, {kKeySize, size_mode}, {kKeyInterval, "1"}});
}

bool wait_for_decoder(SaverRun& run) {
  return run.x.wait_until([&] { return !child_processes(run.tolvi.pid()).empty(); },
                          kDecoderSeconds);
}

// Gone, or dead and waiting to be reaped by whoever inherited it.
bool process_gone(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t after_name = line.rfind(')');
  return after_name == std::string::npos || line.substr(after_name + 2, 1) == "Z";
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(HostileFiles, AFifoPutInPlaceOfAPictureGivesBackgroundAndAKeyStillEndsIt) {
  SaverRun run(640, 480);
  start_three(run, "b.bmp", solid_bmp(300, 200, kMagenta));
  ASSERT_TRUE(run.window_shown());
  // After the scan: b.bmp becomes a FIFO that nobody ever writes.
  const std::string fifo = run.pictures.file("b.bmp");
  ASSERT_EQ(std::remove(fifo.c_str()), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(320, 240) == kGreen; }, kStartSeconds));
  const std::vector<uint32_t> runs = run.colour_runs(320, 240, 4, 0, 15.0);
  EXPECT_EQ(runs, (std::vector<uint32_t>{kGreen, kBlue, kYellow, kGreen}));
  run.x.key("a");
  EXPECT_EQ(run.tolvi.wait_for_exit(kQuickExitSeconds), 0);
}

TEST(HostileFiles, TruncatedAndGarbagePicturesGiveBackgroundForOneInterval) {
  const std::string bmp = solid_bmp(300, 200, kMagenta);
  const std::string cases[][2] = {
      {"b.bmp", bmp.substr(0, bmp.size() / 2)},
      {"b.gif", "GIF89a\x10\x27\x10\x27 garbage"},
      {"b.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(600, '\x55')},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    SaverRun run(640, 480);
    start_three(run, name, bytes);
    ASSERT_TRUE(run.window_shown());
    ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(320, 240) == kGreen; }, kStartSeconds));
    const std::vector<uint32_t> runs = run.colour_runs(320, 240, 3, 0, 15.0);
    EXPECT_EQ(runs, (std::vector<uint32_t>{kGreen, kBlue, kYellow}));
    EXPECT_EQ(run.tolvi.stderr_text(), "");  // the decoder's noise goes nowhere
  }
}

TEST(HostileFiles, ATinyPictureClaimingAHundredMillionPixelsIsShownFittedAndTheShowGoesOn) {
  // 10000 x 10000, red over its left half: in size mode 0 it comes back as 480 x 480.
  SaverRun run(640, 480);
  start_three(run, "b.wmf", slow_wmf(), "0");
  ASSERT_TRUE(run.window_shown());
  ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(160, 240) == kGreen; }, kStartSeconds));
  // Its decoding takes seconds of CPU and over a gigabyte: on a machine busy enough
  // it runs past the program's limit, and then background in its turn is right.
  ProcessLives decoders;
  std::vector<uint32_t> runs;
  run.x.wait_until(
      [&] {
        decoders.look(child_processes(run.tolvi.pid()));
        const uint32_t c = run.x.pixel(160, 240);
        if (c != kBlue && (runs.empty() || runs.back() != c)) runs.push_back(c);
        return runs.size() >= 3;
      },
      2.0 * kDecodeSeconds);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], kGreen);
  const double decoded = decoders.longest_seconds();
  if (runs[1] == kYellow && decoded >= kDecodeSeconds - kLimitSlackSeconds) {
    GTEST_SKIP() << "its decoder ran " << std::lround(decoded * 10) / 10.0
                 << " s, into the program's limit of " << kDecodeSeconds
                 << " s: background in its turn, as it should be";
  }
  EXPECT_EQ(runs[1] & 0xF0F0F0, 0xF00000u) << "its decoder ran at least " << decoded << " s";
  EXPECT_EQ(runs[2], kYellow);
}

TEST(HostileFiles, AKeyDuringALongDecodeEndsTheSaverAtOnceAndTheDecoderWithIt) {
  SaverRun run(640, 480);
  start_three(run, "b.wmf", slow_wmf());
  ASSERT_TRUE(run.window_shown());
  // a.bmp on show: the decoder at work is b.wmf's, read ahead during the show.
  ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(320, 240) == kGreen; }, kStartSeconds));
  ASSERT_TRUE(wait_for_decoder(run));
  const std::vector<pid_t> decoders = child_processes(run.tolvi.pid());
  const auto pressed = std::chrono::steady_clock::now();
  run.x.key("a");
  EXPECT_EQ(run.tolvi.wait_for_exit(kQuickExitSeconds), 0);
  EXPECT_LT(seconds_since(pressed), kKeyExitSeconds);
  for (const pid_t decoder : decoders) {
    EXPECT_TRUE(run.x.wait_until([&] { return process_gone(decoder); }, kQuickExitSeconds));
  }
}

TEST(HostileFiles, ADecoderThatCrashesGivesBackgroundForOneIntervalAndTheShowGoesOn) {
  SaverRun run(640, 480);
  start_three(run, "b.wmf", slow_wmf());
  ASSERT_TRUE(run.window_shown());
  ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(320, 240) == kGreen; }, kStartSeconds));
  ASSERT_TRUE(wait_for_decoder(run));
  for (const pid_t decoder : child_processes(run.tolvi.pid())) kill(decoder, SIGSEGV);
  // Green was seen above; on a loaded machine the background may already be up
  // when sampling starts, so what follows green is read.
  const std::vector<uint32_t> runs = run.colour_runs(320, 240, 2, kGreen, 15.0);
  EXPECT_EQ(runs, (std::vector<uint32_t>{kBlue, kYellow}));
  EXPECT_TRUE(run.tolvi.running());
}

// The saver's peak resident memory, in MiB; 0 when it cannot be read.
long peak_mib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6)) / 1024;
  }
  return 0;
}

TEST(HostileFiles, ASettingsFileThatIsAFifoOrADeviceReadsAsMissing) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link to /dev/zero");
    SaverRun run(640, 480);
    const std::string ini = run.tolvi.ini_path();
    std::remove(ini.c_str());
    ASSERT_EQ(fifo ? mkfifo(ini.c_str(), 0644) : symlink("/dev/zero", ini.c_str()), 0);
    run.tolvi.start({"/s"}, run.x.display_name());
    ASSERT_TRUE(run.window_shown());  // neither waited on nor read
    EXPECT_LT(peak_mib(run.tolvi.pid()), 400);
    run.x.key("a");
    EXPECT_EQ(run.tolvi.wait_for_exit(kQuickExitSeconds), 0);
  }
}

TEST(HostileFiles, AHostileDecoderIsLockedDownAndTheShowGoesOnAfterOneIntervalOfBackground) {
  // The program with a hostile decoder mode (tests/decoder_probe/): for b.bmp it tries to
  // reach the display, the network, the home folder and the saver, then fails.
  SaverRun run(640, 480, TOLVI_DECODER_PROBE);
  const std::string display = run.x.display_name().substr(1);
  const std::string probe = "tolvi-probe\nhome-file " + run.tolvi.ini_path() + "\nhome-folder " +
                            run.tolvi.folder() + "\nsocket /tmp/.X11-unix/X" + display +
                            "\nsocket @/tmp/.X11-unix/X" + display + "\nfail\n";
  const std::string settings_before = [&] {
    start_three(run, "b.bmp", probe);
    return run.tolvi.read_ini();
  }();
  ASSERT_TRUE(run.window_shown());
  ASSERT_TRUE(run.x.wait_until([&] { return run.x.pixel(320, 240) == kGreen; }, kStartSeconds));
  const std::vector<uint32_t> runs = run.colour_runs(320, 240, 4, 0, 15.0);
  EXPECT_EQ(runs, (std::vector<uint32_t>{kGreen, kBlue, kYellow, kGreen}));
  EXPECT_EQ(run.tolvi.read_ini(), settings_before);
  EXPECT_EQ(run.tolvi.stderr_text(), "");  // and every mechanism was there
  run.x.key("a");
  EXPECT_EQ(run.tolvi.wait_for_exit(kQuickExitSeconds), 0);
}

}  // namespace
}  // namespace tolvi::e2e
