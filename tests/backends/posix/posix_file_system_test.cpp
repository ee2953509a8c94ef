// The POSIX back end on real files: attribute words, wildcard rules, listing
// failures, the settings file's replacement and code page 932.
#include "backends/posix/posix_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "backends/posix/atomic_file.h"
#include "backends/posix/iconv_text_encoding.h"
#include "backends/posix/wildcard.h"
#include "startup/catalogue.h"
#include "support/temp_folder.h"

namespace tolvi {
namespace {

using tolvi::testing::TempFolder;

// The words are sums: 1 for read-only, 2 for a name with a leading dot, 16 for a folder, 4 for
// what is neither a file nor a folder. 32 appears only when none of these applies, so ".hidden_ro"
// is 3 and ".dir" is 18.
TEST(PosixFileSystem, AttributeWords) {
  TempFolder dir;
  dir.write("plain");
  dir.write("ro", "x", 0444);
  dir.write(".hidden_ro", "x", 0400);
  // The mask leaves 0644 unchanged: group and others cannot write, yet the word is still 32.
  dir.write("group_ro", "x", 0644 & ~0022);  // only the owner's write bit counts
  std::filesystem::create_directory(dir.file(".dir"));
  mkfifo(dir.file("fifo").c_str(), 0644);
  // A link takes the word of its target, here 1 for "ro". One that cannot be resolved, dangling or
  // looping, still exists and gets 4, plus 2 if its own name starts with a dot.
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
  // Unlike a dangling link, a name that is not there at all has no word. The error text is read
  // straight after the failed call, whose reason it gives.
  EXPECT_EQ(files.attributes(dir.file("missing")), std::nullopt);
  EXPECT_EQ(files.error_text(), "No such file or directory");
}

// d.jpg points to nothing and loop.jpg to itself. A count of 6 shows that neither is taken as a
// picture and that meeting them does not end the listing early.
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

// Case is ignored and "*.jpg" also takes .jpeg, but not .jpgx.
TEST(PosixFileSystem, ListsByPatternAndFailsForAMissingFolder) {
  TempFolder dir;
  for (const char* name : {"a.JPG", "b.jpeg", "c.jpg", "d.jpgx", "e.bmp", "f"}) dir.write(name);
  std::vector<std::string> names;
  ASSERT_TRUE(posix_file_system().list(dir.file("*.jpg"), names));
  // Folder entries come in no fixed order, so they are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.JPG", "b.jpeg", "c.jpg"}));
  // names still holds the three results from before; 8 is the six files plus the two dot entries,
  // so a listing replaces the old contents. The failed one below must empty them too.
  ASSERT_TRUE(posix_file_system().list(dir.file("*.*"), names));
  EXPECT_EQ(names.size(), 8u);  // with "." and "..", as the Windows listing has them
  EXPECT_FALSE(posix_file_system().list(dir.file("none/*.*"), names));
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(posix_file_system().error_text(), "No such file or directory");
}

// A star may match nothing, as in ".bmp", while "?" takes exactly one character. "*.*" matches
// names without a dot as well, and a pattern must cover the whole name: "a*b*c" refuses "aXbY" for
// want of the final c.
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

// Needs a file system that tells case apart, since both spellings must exist side by side.
TEST(PosixFileSystem, ListedNamePrefersTheExactSpelling) {
  TempFolder dir;
  dir.write("Pic.bmp");
  dir.write("pic.bmp");
  EXPECT_EQ(listed_name(dir.file("pic.bmp"), posix_file_system()), "pic.bmp");
  // "PIC.BMP" matches neither name exactly, so either may come back; only the length, 7 for both,
  // is certain.
  EXPECT_EQ(listed_name(dir.file("PIC.BMP"), posix_file_system()).size(), 7u);
  EXPECT_EQ(listed_name(dir.file("gone.bmp"), posix_file_system()), "");
}

// A day has 86400 seconds; the bound is one higher, so a reading within a leap second would still
// pass.
TEST(SystemClock, GivesSecondsSinceMidnight) {
  const double now = system_clock().seconds_since_midnight();
  EXPECT_GE(now, 0.0);
  EXPECT_LT(now, 86401.0);
}

TEST(PosixSettingsStorage, ReplacesTheFileWholeKeepingItsModeAndLeavesNoTemporaryFile) {
  TempFolder dir;
  const std::string ini = dir.write("Tolvi.ini", "[Section]\nk=1\n", 0600);
  SettingsStorage& storage = posix_settings_storage();
  EXPECT_TRUE(storage.replace_file(ini, "[Section]\nk=2\n").ok);
  EXPECT_EQ(storage.read_file(ini), "[Section]\nk=2\n");
  struct stat info {};
  ASSERT_EQ(stat(ini.c_str(), &info), 0);
  // The mask drops the file type bits. A new file under the common umask of 022 would get 0644, so
  // 0600 shows that the old mode was carried over.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries, (void)entry;
  EXPECT_EQ(entries, 1);
}

// Both levels, config and tolvi, are missing, so one call has to make the whole chain.
TEST(PosixSettingsStorage, MakesTheConfigurationFolderWhenMissing) {
  TempFolder dir;
  const std::string ini = dir.file("config/tolvi/Tolvi.ini");
  EXPECT_TRUE(posix_settings_storage().replace_file(ini, "k=v\n").ok);
  EXPECT_EQ(dir.read("config/tolvi/Tolvi.ini"), "k=v\n");
}

TEST(PosixSettingsStorage, AFolderThatIsAFileFailsWithItsReasonAndChangesNothing) {
  TempFolder dir;
  dir.write("plain");
  const std::string ini = dir.file("plain/Tolvi.ini");
  const FileWriteResult result = posix_settings_storage().replace_file(ini, "k=v\n");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Not a directory");
  EXPECT_EQ(posix_settings_storage().read_file(ini), std::nullopt);
  EXPECT_EQ(dir.read("plain"), "x");
}

TEST(IconvTextEncoding, CodePage932BothWays) {
  TextEncoding& encoding = iconv_text_encoding();
  // Two bytes each for the kanji, then one for the half-width kana, so 0x5c after it is a
  // character of its own and becomes a backslash, not a yen sign.
  EXPECT_EQ(encoding.cp932_to_utf8("\x8e\xca\x90\x5e\xb1\x5c"), "写真ｱ\\");
  EXPECT_EQ(encoding.cp932_to_utf8("\x87\x40"), "①");  // a Windows extension
  // 0x81 opens a two-byte character, and the second byte is missing.
  EXPECT_EQ(encoding.cp932_to_utf8("\x81"), std::nullopt);
  EXPECT_EQ(encoding.utf8_to_cp932("写真ｱ①"), "\x8e\xca\x90\x5e\xb1\x87\x40");
  EXPECT_EQ(encoding.utf8_to_cp932("😀"), std::nullopt);  // no code for it
  // 0xff can never occur in UTF-8.
  EXPECT_EQ(encoding.utf8_to_cp932("\xff"), std::nullopt);
}

}  // namespace
}  // namespace tolvi
