// The host's way of starting a show: which calls are hosted, which window
// they name, and what the hosted start reads before the show.
#include "startup/hosted_call.h"

#include <gtest/gtest.h>

#include "startup/settings_keys.h"
#include "test_services.h"

namespace tolvi {
namespace {

TEST(HostedCall, WhichCallsAreHostedAndWhatTheyName) {
  const HostedTarget root{};
  struct Case {
    std::vector<std::string> args;
    const char* environment;
    std::optional<HostedTarget> target;
  };
  const Case cases[] = {
      {{"--root"}, nullptr, root},
      {{"-root"}, nullptr, root},
      {{"--root", "--fps"}, nullptr, root},
      {{"--root"}, "0x1e00007", HostedTarget{true, 0x1e00007}},
      {{}, "31457287", HostedTarget{true, 31457287}},
      {{"--window-id", "0x2A"}, nullptr, HostedTarget{true, 42}},
      {{"-window-id", "42"}, nullptr, HostedTarget{true, 42}},
      {{"--window-id=0x2a"}, nullptr, HostedTarget{true, 42}},
      // The named window wins over the variable and --root, wherever it stands.
      {{"--root", "--window-id", "7"}, "0x99", HostedTarget{true, 7}},
      {{"--window-id", "7", "--root"}, "0x99", HostedTarget{true, 7}},
      // An id that cannot be read names no window at all.
      {{"--window-id"}, nullptr, HostedTarget{true, 0}},
      {{"--window-id", "0x"}, nullptr, HostedTarget{true, 0}},
      {{"--window-id", "12ab"}, nullptr, HostedTarget{true, 0}},
      {{"--window-id", "4294967296"}, nullptr, HostedTarget{true, 0}},
      {{"--window-id", "-5"}, nullptr, HostedTarget{true, 0}},
      {{}, "rubbish", HostedTarget{true, 0}},
      // An empty variable is no variable.
      {{"--root"}, "", root},
      {{}, "", std::nullopt},
      // The described switches stay what they are, even with the variable set.
      {{"/s"}, "0x99", std::nullopt},
      {{"/p", "1234"}, "0x99", std::nullopt},
      {{"-c"}, "0x99", std::nullopt},
      {{"/a"}, "0x99", HostedTarget{true, 0x99}},
      {{"/s"}, nullptr, std::nullopt},
      {{"--fps"}, nullptr, std::nullopt},
      {{}, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace + "| " + (c.environment ? c.environment : "(unset)"));
    EXPECT_EQ(hosted_call(c.args, c.environment), c.target);
  }
}

class RecordingHost final : public HostedStartHost {
 public:
  int start_hosted_saver(Settings& settings, Random&, const HostedTarget& target,
                         const Services&) override {
    started_with = target;
    order = settings.Play_Order;
    folder = settings.Img_Dir;
    return 3;
  }
  std::optional<HostedTarget> started_with;
  std::vector<int16_t> order;
  std::string folder;
};

TEST(HostedCall, TheHostedStartReadsTheSettingsAndMakesThePlayOrder) {
  testing::TestServices test;
  test.files.add(test.location.path, kAttrArchive,
                 std::string("[Section]\n") + kKeyFolder + "=/pics\n" + kKeyOrder + "=0\n");
  test.files.add("/pics/a.bmp");
  test.files.add("/pics/b.bmp");
  RecordingHost host;
  Random random(test.clock);
  Settings settings;
  const HostedTarget target{true, 77};
  EXPECT_EQ(Main_Hosted(target, settings, host, test.services(), random), 3);
  EXPECT_EQ(host.started_with, target);
  EXPECT_EQ(host.folder, "/pics");
  EXPECT_EQ(host.order, (std::vector<int16_t>{0, 1, 2}));
}

}  // namespace
}  // namespace tolvi
