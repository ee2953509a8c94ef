// What every back end's FileSystem and SettingsStorage promise
// (platform/file_system.h, platform/settings_storage.h) on real files, as typed
// suites instantiated once per back end with its rig (contract_rig.h).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/settings_storage.h"

namespace tolvi::contract {

// The rig supplies the back end's services and a folder to work in. googletest builds a new
// fixture for each test, so each one starts with its own rig.
template <class Rig>
class FileSystemContract : public ::testing::Test {
 protected:
  // Lists the names matching `wildcard` in the rig's folder, sorted so that tests do not depend on
  // the order the system returns. It uses EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  std::vector<std::string> listed(const std::string& wildcard) {
    std::vector<std::string> names;
    EXPECT_TRUE(rig.files().list(rig.path(wildcard), names)) << wildcard;
    std::sort(names.begin(), names.end());
    return names;
  }
  Rig rig;
};

TYPED_TEST_SUITE_P(FileSystemContract);

TYPED_TEST_P(FileSystemContract, APatternMatchesByTheWindowsRules) {
  for (const char* name : {"a.bmp", "B.BMP", "c.jpeg", "d.jpg", "e.gif", "noext"})
    this->rig.write(name, "x");
  using Names = std::vector<std::string>;
  // The sort compares bytes, so "B" (0x42) comes before "a" (0x61).
  EXPECT_EQ(this->listed("*.bmp"), (Names{"B.BMP", "a.bmp"}));  // letters without case
  // Only the presence of d.jpg is checked, because c.jpeg matches too on systems with short-name
  // matching; the next test covers that case.
  const Names jpg = this->listed("*.jpg");
  EXPECT_NE(std::find(jpg.begin(), jpg.end(), "d.jpg"), jpg.end());
  // "noext" has to match although it has no dot. Each name is looked up on its own because the
  // list may also hold "." and "..".
  const Names all = this->listed("*.*");  // everything
  for (const char* name : {"B.BMP", "a.bmp", "c.jpeg", "d.jpg", "e.gif", "noext"})
    EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
}

// Windows matches a three-letter extension through the short names it makes;
// a system that makes none (Wine) matches "*.jpg" to ".jpg" alone.
TYPED_TEST_P(FileSystemContract, AThreeLetterExtensionTakesTheLongerOne) {
  if (!TypeParam::kShortNameMatching) GTEST_SKIP() << "this system makes no short names";
  this->rig.write("c.jpeg", "x");
  this->rig.write("d.jpg", "x");
  EXPECT_EQ(this->listed("*.jpg"), (std::vector<std::string>{"c.jpeg", "d.jpg"}));
}

TYPED_TEST_P(FileSystemContract, AttributeWordsTellFoldersFromFiles) {
  const std::string file = this->rig.write("a.bmp", "x");
  const std::optional<int> file_bits = this->rig.files().attributes(file);
  ASSERT_TRUE(file_bits.has_value());
  EXPECT_EQ(*file_bits & kAttrFolder, 0);
  const std::optional<int> folder_bits = this->rig.files().attributes(this->rig.folder());
  ASSERT_TRUE(folder_bits.has_value());
  EXPECT_NE(*folder_bits & kAttrFolder, 0);
  // A missing file gives no value at all, so it cannot be mistaken for a file whose attribute bits
  // are all clear.
  EXPECT_FALSE(this->rig.files().attributes(this->rig.path("missing.bmp")).has_value());
}

TYPED_TEST_P(FileSystemContract, AMissingFolderFailsToListAndSaysWhy) {
  std::vector<std::string> names;
  const std::string pattern =
      this->rig.path("missing") + this->rig.files().path_convention().separator + "*.*";
  // A folder that is missing is a failure, not an empty list. The error text is asked for after
  // the failed call, with no other call on the file system in between.
  EXPECT_FALSE(this->rig.files().list(pattern, names));
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(this->rig.files().error_text().empty());
}

// Each test of the suite must be named here: googletest stops the program with an error when a
// defined test is left out.
REGISTER_TYPED_TEST_SUITE_P(FileSystemContract, APatternMatchesByTheWindowsRules,
                            AThreeLetterExtensionTakesTheLongerOne,
                            AttributeWordsTellFoldersFromFiles,
                            AMissingFolderFailsToListAndSaysWhy);

// Needs storage() from the rig besides the file services, which these tests use to look at the
// folder and to build paths.
template <class Rig>
class SettingsStorageContract : public ::testing::Test {
 protected:
  Rig rig;
};

TYPED_TEST_SUITE_P(SettingsStorageContract);

TYPED_TEST_P(SettingsStorageContract, AReplacementIsReadBackWholeAndLeavesNothingBeside) {
  SettingsStorage& storage = this->rig.storage();
  const std::string path = this->rig.path("Tolvi.ini");
  EXPECT_FALSE(storage.read_file(path).has_value());
  // 11 + 5000 + 2 = 5013 bytes, replaced below by 22. Writing over the old content without cutting
  // it off would leave a tail of "x" and fail the second comparison.
  const std::string longer = std::string("[Section]\r\n") + std::string(5000, 'x') + "\r\n";
  ASSERT_TRUE(storage.replace_file(path, longer).ok);
  EXPECT_EQ(storage.read_file(path), longer);
  const std::string shorter = "[Section]\r\nkey=value\r\n";
  ASSERT_TRUE(storage.replace_file(path, shorter).ok);
  EXPECT_EQ(storage.read_file(path), shorter);
  std::vector<std::string> names;
  ASSERT_TRUE(this->rig.files().list(this->rig.path("*.*"), names));
  // Tolvi.ini alone may remain. A temporary file left behind by either replacement would make the
  // count 2 or more; "." and ".." are skipped because some systems list them.
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n != "." && n != ".."; }),
            1);
}

TYPED_TEST_P(SettingsStorageContract, AMissingFolderIsMadeForTheFile) {
  SettingsStorage& storage = this->rig.storage();
  const std::string separator(1, this->rig.files().path_convention().separator);
  // Nothing creates the folder "new" beforehand, so replace_file has to make it before it can
  // write.
  const std::string path = this->rig.path("new") + separator + "Tolvi.ini";
  ASSERT_TRUE(storage.replace_file(path, "[Section]\r\n").ok);
  EXPECT_EQ(storage.read_file(path), "[Section]\r\n");
}

TYPED_TEST_P(SettingsStorageContract, AFailedReplacementSaysWhyAndChangesNothing) {
  SettingsStorage& storage = this->rig.storage();
  // The file's folder is a file: nothing can be made under it.
  const std::string blocker = this->rig.write("blocker", "x");
  const std::string separator(1, this->rig.files().path_convention().separator);
  const FileWriteResult result = storage.replace_file(blocker + separator + "Tolvi.ini", "y");
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  // The file standing where a folder was needed must keep its content: making room for the new
  // path by replacing it would be wrong.
  EXPECT_EQ(storage.read_file(blocker), "x");
}

REGISTER_TYPED_TEST_SUITE_P(SettingsStorageContract,
                            AReplacementIsReadBackWholeAndLeavesNothingBeside,
                            AMissingFolderIsMadeForTheFile,
                            AFailedReplacementSaysWhyAndChangesNothing);

}  // namespace tolvi::contract
