// The Windows listing and attribute words on real files, and the catalogue on them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "backends/win32/wide_text.h"
#include "backends/win32/win32_file_system.h"
#include "startup/catalogue.h"
#include "temp_folder.h"

namespace tolvi::win32 {
namespace {

// The order of a listing is left open by the system, so names are compared sorted. The sort is by
// bytes: capital B comes before small a, and the Japanese name last.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Replaces the whole attribute word rather than adding to it. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void set_attributes(const std::string& path, DWORD word) {
  ASSERT_TRUE(SetFileAttributesW(widen(path).c_str(), word));
}

TEST(Win32FileSystem, ListsByTheSystemsWildcardsWithoutRegardToCase) {
  testing::TempFolder folder;
  for (const char* name : {"a.bmp", "B.BMP", "写真.bmp", "c.gif", "notes.txt"})
    folder.write(name, "x");
  FileSystem& files = win32_file_system();
  std::vector<std::string> names;
  ASSERT_TRUE(files.list(folder.file("*.bmp"), names));
  EXPECT_EQ(sorted(names), (std::vector<std::string>{"B.BMP", "a.bmp", "写真.bmp"}));
  // The vector still holds the three names from before, so the listing must also empty it.
  ASSERT_TRUE(files.list(folder.file("*.wmf"), names));  // nothing matches: not a failure
  EXPECT_TRUE(names.empty());
  // A folder that does not exist is a failure, unlike a pattern without matches, and leaves an
  // error text.
  EXPECT_FALSE(files.list(folder.file("missing\\*.*"), names));
  EXPECT_FALSE(files.error_text().empty());
  EXPECT_EQ(files.path_convention().separator, '\\');
  EXPECT_TRUE(files.path_convention().drive_colon);
}

TEST(Win32FileSystem, GivesTheRealAttributeWordsAndTheCatalogueTakesItsThreePasses) {
  testing::TempFolder folder;
  const std::string plain = folder.write("plain.bmp", "x");
  const std::string archive = folder.write("archive.bmp", "x");
  const std::string read_only = folder.write("read_only.bmp", "x");
  const std::string hidden = folder.write("hidden.bmp", "x");
  const std::string both = folder.write("both.bmp", "x");
  // Windows gives a new file the archive bit, so plain has to be cleared explicitly;
  // FILE_ATTRIBUTE_NORMAL counts only when set alone.
  set_attributes(plain, FILE_ATTRIBUTE_NORMAL);
  set_attributes(archive, FILE_ATTRIBUTE_ARCHIVE);
  set_attributes(read_only, FILE_ATTRIBUTE_READONLY);
  set_attributes(hidden, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  set_attributes(both, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  FileSystem& files = win32_file_system();
  // Windows keeps the archive bit as set; Wine reports it on every file, so a
  // plain file reads 0 or 32 and a read-only one 1 or 33.
  const int archive_bit = files.attributes(plain).value_or(-1);
  ASSERT_TRUE(archive_bit == 0 || archive_bit == kAttrArchive);
  EXPECT_EQ(files.attributes(read_only), kAttrReadOnly | archive_bit);
  EXPECT_EQ(files.attributes(archive), kAttrArchive);
  EXPECT_EQ(files.attributes(hidden), kAttrHidden | kAttrArchive);
  EXPECT_EQ(files.attributes(both), kAttrReadOnly | kAttrArchive);
  // Masked, because a folder may carry other bits beside the folder one.
  EXPECT_EQ(files.attributes(folder.path()).value_or(0) & kAttrFolder, kAttrFolder);
  EXPECT_EQ(files.attributes(folder.file("missing.bmp")), std::nullopt);

  Settings settings;
  settings.Kind_On = {1, 1, 1, 1};
  Make_File_List(settings, folder.path(), files);
  // The catalogue's entries start at index 1, so the range runs from there for File_Count entries.
  std::vector<std::string> taken(settings.File_List.begin() + 1,
                                 settings.File_List.begin() + 1 + settings.File_Count);
  // Hidden files and those with both read-only and archive set are left out. Where the archive bit
  // is always reported, read_only reads 33 just like both and drops out too; where it is not, it
  // reads 1 and comes last.
  std::vector<std::string> wanted = {archive, plain};
  if (archive_bit == 0) wanted.push_back(read_only);  // a word of 1 alone: the third pass
  EXPECT_EQ(taken, wanted);
  // DeleteFileW refuses a read-only file, so both are made normal before the temporary folder
  // goes.
  for (const std::string& path : {read_only, both}) set_attributes(path, FILE_ATTRIBUTE_NORMAL);
}

// The accepted tags differ only in bits 12 to 15: with those cleared, 0x9000101A and 0x9000F01A
// both become 0x9000001A. A difference elsewhere, as in 0x9000001B, is another tag.
TEST(Win32FileSystem, OnlyTheCloudFilesTagsMarkAPlaceholder) {
  for (const unsigned long tag : {0x9000001Aul, 0x9000101Aul, 0x9000F01Aul})
    EXPECT_TRUE(is_cloud_files_tag(tag)) << std::hex << tag;
  // Symbolic link, mount point (junction), deduplication, and no tag at all.
  for (const unsigned long tag : {0xA000000Cul, 0xA0000003ul, 0x80000013ul, 0ul, 0x9000001Bul})
    EXPECT_FALSE(is_cloud_files_tag(tag)) << std::hex << tag;
}

}  // namespace
}  // namespace tolvi::win32
