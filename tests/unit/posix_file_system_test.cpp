// The POSIX listing: attribute words, wildcard rules and failures.
#include "backends/posix/posix_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "backends/posix/wildcard.h"
#include "startup/catalogue.h"
#include "temp_folder.h"

namespace tolvi {
namespace {

using tolvi::testing::TempFolder;

// The words add up bit by bit: 1 for read-only, 2 for a leading dot, 4 for a fifo or a link that
// cannot be followed, 16 for a folder, and 32 when none of these holds. So .hidden_ro is 1 + 2 = 3
// and .dir is 16 + 2 = 18.
TEST(PosixFileSystem, AttributeWords) {
  TempFolder dir;
  dir.write("plain");
  dir.write("ro", "x", 0444);
  dir.write(".hidden_ro", "x", 0400);
  dir.write("group_ro", "x", 0644 & ~0022);  // only the owner's write bit counts
  std::filesystem::create_directory(dir.file(".dir"));
  mkfifo(dir.file("fifo").c_str(), 0644);
  // A link takes its target's word: this one leads to ro and gives 1.
  std::filesystem::create_symlink(dir.file("ro"), dir.file("link"));
  std::filesystem::create_symlink(dir.file("missing"), dir.file("dangling"));
  std::filesystem::create_symlink(dir.file("loop"), dir.file("loop"));
  std::filesystem::create_symlink(dir.file("missing"), dir.file(".dangling"));
  const std::pair<const char*, int> cases[] = {
      {"plain", 32}, {"ro", 1},   {".hidden_ro", 3}, {"group_ro", 32}, {".dir", 18},
      {"fifo", 4},   {"link", 1}, {"dangling", 4},   {"loop", 4},      {".dangling", 6},
  };
  FileSystem& files = posix_file_system();
  for (const auto& [name, word] : cases) EXPECT_EQ(files.attributes(dir.file(name)), word) << name;
  // A path with no entry gives no word, unlike a dangling link, which still gives 4. This failing
  // call comes last so that error_text() has its reason to report.
  EXPECT_EQ(files.attributes(dir.file("missing")), std::nullopt);
  EXPECT_EQ(files.error_text(), "No such file or directory");
}

// Eight names end in .jpg, but two are links that cannot be followed, so the count is 6: they are
// neither counted nor allowed to end the search early.
TEST(PosixFileSystem, ALinkThatLeadsNowhereDoesNotHideTheOtherPicturesOfItsKind) {
  TempFolder dir;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "e.jpg", "f.jpg", "g.jpg"}) dir.write(name);
  std::filesystem::create_symlink(dir.file("gone.jpg"), dir.file("d.jpg"));
  std::filesystem::create_symlink(dir.file("loop.jpg"), dir.file("loop.jpg"));
  Settings settings;
  settings.Kind_On = {1, 1, 1, 1};
  Make_File_List(settings, dir.path(), posix_file_system());
  EXPECT_EQ(settings.File_Count, 6);
}

TEST(PosixFileSystem, ListsByPatternAndFailsForAMissingFolder) {
  TempFolder dir;
  for (const char* name : {"a.JPG", "b.jpeg", "c.jpg", "d.jpgx", "e.bmp", "f"}) dir.write(name);
  std::vector<std::string> names;
  ASSERT_TRUE(posix_file_system().list(dir.file("*.jpg"), names));
  // Directory order is not fixed, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.JPG", "b.jpeg", "c.jpg"}));
  // The vector still holds three names here, so a count of 8 also shows that list() replaces its
  // contents.
  ASSERT_TRUE(posix_file_system().list(dir.file("*.*"), names));
  EXPECT_EQ(names.size(), 8u);  // with "." and "..", as the Windows listing has them
  EXPECT_FALSE(posix_file_system().list(dir.file("none/*.*"), names));
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(posix_file_system().error_text(), "No such file or directory");
}

// A star may stand for nothing, a question mark takes exactly one character, and .jpg also takes
// .jpeg but not .jpe.
TEST(Wildcard, Rules) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"*.bmp", "x.bmp", true},         {"*.bmp", "X.BMP", true},  {"*.bmp", ".bmp", true},
      {"*.bmp", "x.bmpx", false},       {"*.bmp", "xbmp", false},  {"*.bmp", "a.b.bmp", true},
      {"*.*", "noext", true},           {"*.*", ".", true},        {"?.gif", "ab.gif", false},
      {"?.gif", "a.gif", true},         {"*.jpg", "p.JPEG", true}, {"*.jpg", "p.jpe", false},
      {"a*b*c", "aXbYc", true},         {"a*b*c", "aXbY", false},  {"写真*.gif", "写真1.gif", true},
      {"exact.wmf", "EXACT.wmf", true},
  };
  for (const auto& [pattern, name, expected] : cases)
    EXPECT_EQ(wildcard_match(pattern, name), expected) << pattern << " " << name;
}

TEST(PosixFileSystem, ListedNamePrefersTheExactSpelling) {
  TempFolder dir;
  dir.write("Pic.bmp");
  dir.write("pic.bmp");
  EXPECT_EQ(listed_name(dir.file("pic.bmp"), posix_file_system()), "pic.bmp");
  // Neither file is spelled this way and either may be the answer, so only the length is checked.
  EXPECT_EQ(listed_name(dir.file("PIC.BMP"), posix_file_system()).size(), 7u);
  EXPECT_EQ(listed_name(dir.file("gone.bmp"), posix_file_system()), "");
}

TEST(SystemClock, GivesSecondsSinceMidnight) {
  const double now = system_clock().seconds_since_midnight();
  EXPECT_GE(now, 0.0);
  // A leap second, 23:59:60, would count as 86400, so the bound lies one higher.
  EXPECT_LT(now, 86401.0);
}

}  // namespace
}  // namespace tolvi
