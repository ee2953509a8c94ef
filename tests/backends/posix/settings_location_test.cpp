// Where the settings file is looked for.
#include "backends/posix/settings_path.h"

#include <gtest/gtest.h>

namespace tolvi {
namespace {

TEST(SettingsLocation, BesideTheProgramWhenPossibleElseTheConfigurationFolder) {
  struct Case {
    SettingsPlace place;
    const char* expected;
  };
  // Either flag keeps the file beside the program. Otherwise the fourth value is used if it is an
  // absolute path, then .config under the home folder; "rel" is passed over like an empty one.
  // With neither, the program's folder is the last resort.
  const Case cases[] = {
      {{"/opt/t", true, false, "/x", "/home/u"}, "/opt/t/Tolvi.ini"},
      {{"/opt/t", false, true, "/x", "/home/u"}, "/opt/t/Tolvi.ini"},
      {{"/opt/t", false, false, "/x", "/home/u"}, "/x/tolvi/Tolvi.ini"},
      {{"/opt/t", false, false, "", "/home/u"}, "/home/u/.config/tolvi/Tolvi.ini"},
      {{"/opt/t", false, false, "rel", "/home/u"}, "/home/u/.config/tolvi/Tolvi.ini"},
      {{"/opt/t", false, false, "", ""}, "/opt/t/Tolvi.ini"},
      {{"/", true, true, "", ""}, "//Tolvi.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(settings_file_path(c.place), c.expected);
}

}  // namespace
}  // namespace tolvi
