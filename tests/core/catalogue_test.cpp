// The picture catalogue: passes by exact attribute word, kinds, order, the cap,
// and the path helpers under both path conventions.
#include "startup/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "memory_files.h"
#include "startup/text_encoding.h"

namespace tolvi {
namespace {

using testing::kPosixPaths;
using testing::kWindowsPaths;
using testing::MemoryFiles;
using Paths = std::vector<std::string>;

constexpr const char* kPics = "/pics";

std::string in_pics(const std::string& name) {
  return std::string(kPics) + "/" + name;
}

// Scans with a fresh Settings and returns the entries found. The four switches stand, in order,
// for .bmp, .gif, .jpg with .jpeg, and .wmf; by default all take part.
Paths catalogue(MemoryFiles& files, const std::string& folder,
                std::array<int16_t, 4> kinds = {1, 1, 1, 1}) {
  Settings s;
  s.Kind_On = kinds;
  Make_File_List(s, folder, files);
  // The list counts from 1, so slot 0 is skipped and File_Count, not the vector's size, says where
  // the entries end.
  return {s.File_List.begin() + 1, s.File_List.begin() + 1 + s.File_Count};
}

// The order is by character code: 'A' (65), 'C' (67), 'b' (98). An order that ignored case would
// put b.bmp before C.gif.
TEST(Catalogue, SortsOrdinallySoCapitalsComeFirst) {
  MemoryFiles files;
  for (const char* name : {"b.bmp", "C.gif", "A.jpg"}) files.add(in_pics(name));
  EXPECT_EQ(catalogue(files, kPics), (Paths{in_pics("A.jpg"), in_pics("C.gif"), in_pics("b.bmp")}));
}

TEST(Catalogue, TakesOnlyTheExactAttributeWordsOfThePasses) {
  MemoryFiles files;
  files.add(in_pics("archive.bmp"), kAttrArchive);
  files.add(in_pics("readonly.bmp"), kAttrReadOnly);
  // Hidden together with archive is a different word from archive alone. The word is compared
  // whole, so one matching bit is not enough.
  files.add(in_pics(".hidden.bmp"), kAttrHidden | kAttrArchive);
  files.add(in_pics(".hidden_ro.bmp"), kAttrHidden | kAttrReadOnly);
  files.add_folder(in_pics("folder.bmp"));
  files.add(in_pics("pipe.bmp"), kAttrSystem | kAttrArchive);
  // Left out for its extension; the other files missing from the expected list have a .bmp name
  // and fail on their attribute word.
  files.add(in_pics("other.png"));
  files.add(in_pics("link.bmp"), kAttrArchive);
  EXPECT_EQ(catalogue(files, kPics),
            (Paths{in_pics("archive.bmp"), in_pics("link.bmp"), in_pics("readonly.bmp")}));
}

TEST(Catalogue, OnlyAKindOfExactly1TakesPart) {
  MemoryFiles files;
  for (const char* name : {"a.bmp", "a.gif", "a.jpg", "b.jpeg", "a.wmf", "A.WMF"})
    files.add(in_pics(name));
  // 2 and -1 are not zero, yet they count as off. The third switch alone brings in both spellings,
  // .jpg and .jpeg.
  EXPECT_EQ(catalogue(files, kPics, {2, -1, 1, 0}), (Paths{in_pics("a.jpg"), in_pics("b.jpeg")}));
  // The extension matches in either case, and both files are kept as separate entries because
  // their names differ.
  EXPECT_EQ(catalogue(files, kPics, {0, 0, 0, 1}), (Paths{in_pics("A.WMF"), in_pics("a.wmf")}));
  EXPECT_TRUE(catalogue(files, kPics, {2, -1, 0, 3}).empty());
}

TEST(Catalogue, ATrailingSeparatorDoublesItInTheEntries) {
  MemoryFiles files;
  files.add(in_pics("p.gif"));
  // The folder text goes into the entries as given, with a separator put after it even when it
  // already ends in one.
  EXPECT_EQ(catalogue(files, std::string(kPics) + "/"), Paths{std::string(kPics) + "//p.gif"});
}

// Folder_Exists overlooks blanks at the end of the folder text, but the scan uses them as they
// stand. A yes from the first therefore does not mean that the second will find the folder's
// pictures.
TEST(Catalogue, TrailingBlanksAreFoundButNotScanned) {
  MemoryFiles files;
  files.add(in_pics("p.gif"));
  EXPECT_TRUE(Folder_Exists(std::string(kPics) + "  ", files));
  EXPECT_TRUE(catalogue(files, std::string(kPics) + "  ").empty());
}

TEST(Catalogue, AnEmptyFolderTextListsTheRoot) {
  MemoryFiles files;
  files.add("/root.gif");
  files.add(in_pics("p.gif"));
  EXPECT_TRUE(Folder_Exists("", files));
  Settings s;
  s.Kind_On = {1, 1, 1, 1};
  Make_File_List(s, "", files);
  ASSERT_EQ(s.File_Count, 1);
  // Only the root's own file is listed: /pics/p.gif lies a level down, and the scan does not
  // descend.
  EXPECT_EQ(s.File_List[1], "/root.gif");
  // Dir_Part gives back the empty text the scan began with, so an entry in the root still leads to
  // its folder.
  for (int i = 1; i <= s.File_Count; ++i) EXPECT_EQ(Dir_Part(s.File_List[i], kPosixPaths), "");
}

TEST(Catalogue, FolderExistsOnlyForAFolderThatCanBeListed) {
  MemoryFiles files;
  files.add(in_pics("file"));
  files.add_folder(in_pics("empty"));
  EXPECT_TRUE(Folder_Exists(kPics, files));
  EXPECT_TRUE(Folder_Exists(in_pics("empty"), files));  // "." and ".." are listed
  EXPECT_FALSE(Folder_Exists(in_pics("missing"), files));
  EXPECT_FALSE(Folder_Exists(in_pics("file"), files));
}

// Written with '\'; each convention reads it with its own separator.
std::string spelled(const char* text, PathConvention paths) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\\', paths.separator);
  return out;
}

TEST(PathHelpers, DirPartAndTheBaseOfTheEntriesUnderBothConventions) {
  struct Case {
    const char* pattern;
    const char* dir_part;
    const char* base;  // of the entries Add_Files makes
  };
  // Dir_Part drops the last separator and what follows it, and Add_Files puts one separator back
  // before the name. So C:\*.bmp gives C: and then C:\p.bmp, while a bare *.bmp gives an empty
  // folder part and its entry lands in the root.
  const Case cases[] = {
      {"C:\\Pics\\*.bmp", "C:\\Pics", "C:\\Pics\\"},
      {"C:\\*.bmp", "C:", "C:\\"},
      {"C:\\\\*.bmp", "C:\\", "C:\\\\"},
      {"\\*.bmp", "", "\\"},
      {"*.bmp", "", "\\"},
      {"\\x\\y\\*.bmp", "\\x\\y", "\\x\\y\\"},
      {"a:b\\c\\*.bmp", "a:b\\c", "a:b\\c\\"},
  };
  for (const PathConvention paths : {kWindowsPaths, kPosixPaths}) {
    for (const Case& c : cases) {
      const std::string pattern = spelled(c.pattern, paths);
      SCOPED_TRACE(pattern);
      EXPECT_EQ(Dir_Part(pattern, paths), spelled(c.dir_part, paths));
      MemoryFiles files(paths);
      files.add(spelled(c.base, paths) + "p.bmp");
      Settings s;
      // Called directly, for one pattern and one attribute word, so that the entry's base depends
      // on the pattern alone and not on how Make_File_List builds it.
      Add_Files(s, pattern, kAttrArchive, files);
      ASSERT_EQ(s.File_Count, 1);
      EXPECT_EQ(s.File_List[1], spelled(c.base, paths) + "p.bmp");
    }
  }
  // ':' ends a folder part only where it names a drive.
  EXPECT_EQ(Dir_Part("C:*.bmp", kWindowsPaths), "C:");
  // Without drives a colon is an ordinary character of a name, so this pattern has no folder part
  // at all.
  EXPECT_EQ(Dir_Part("C:*.bmp", kPosixPaths), "");
  EXPECT_EQ(Dir_Part("/x/y/", kPosixPaths), "/x/y");
}

// Blanks at the end are cut first, then a separator is added unless one is already there. Empty
// and all-blank texts both become a lone separator. A tab is not a blank here and stays.
TEST(PathHelpers, AddBslashUnderBothConventions) {
  const std::pair<const char*, const char*> cases[] = {
      {"\\Pics", "\\Pics\\"}, {"\\Pics\\", "\\Pics\\"}, {"\\Pics  ", "\\Pics\\"}, {"", "\\"},
      {"   ", "\\"},          {"\\a\t", "\\a\t\\"},
  };
  for (const PathConvention paths : {kWindowsPaths, kPosixPaths})
    for (const auto& [path, expected] : cases)
      EXPECT_EQ(Add_Bslash(spelled(path, paths), paths), spelled(expected, paths)) << path;
}

// File_Count is an int16_t, so 32767 is the highest count it can hold. The 60000 matching files
// here would take it well past that.
TEST(Catalogue, StopsAt32767Entries) {
  constexpr int kEach = 20000;
  MemoryFiles files;
  for (const char* extension : {".bmp", ".gif", ".jpg"})
    for (int i = 0; i < kEach; ++i) files.add(in_pics("n" + std::to_string(i) + extension));
  Settings s;
  s.Kind_On = {1, 1, 1, 0};
  Make_File_List(s, "/pics", files);
  EXPECT_EQ(s.File_Count, 32767);
  // Passes 1 and 3 match nothing; in pass 2 the GIF call ends at the match
  // that would be entry 32768 and the JPEG call at its first match.
  const int gif_matches = 32767 - kEach + 1;
  // In numbers: 60000 + (20000 + 12768 + 1) + 60000 = 152769. A full list ends the call that meets
  // it, not the passes still to come.
  EXPECT_EQ(files.lookups, 3 * kEach + (kEach + gif_matches + 1) + 3 * kEach);
  // The 20000 bitmaps and the first 12767 GIFs fill the list before the JPEG call begins. The end
  // iterator is one past entry 32767.
  EXPECT_EQ(std::count_if(s.File_List.begin() + 1, s.File_List.begin() + 32768,
                          [](const std::string& p) { return p.ends_with(".jpg"); }),
            0);
}

TEST(Catalogue, ThePassesTakeTheWords0And32And1Only) {
  MemoryFiles files;
  // 33 is 32 + 1, two words that are each taken alone, but their sum equals neither and d.bmp
  // stays out.
  const std::pair<const char*, int> words[] = {{"a.bmp", 0},   {"b.bmp", 32}, {"c.bmp", 1},
                                               {"d.bmp", 33},  {"e.bmp", 2},  {"f.bmp", 16},
                                               {"g.bmp", 128}, {"h.bmp", 4}};
  for (const auto& [name, word] : words) files.add(in_pics(name), word);
  Settings s;
  s.Kind_On = {1, 0, 0, 0};
  Make_File_List(s, "/pics", files);
  EXPECT_EQ(
      std::vector<std::string>(s.File_List.begin() + 1, s.File_List.begin() + 1 + s.File_Count),
      (std::vector<std::string>{"/pics/a.bmp", "/pics/b.bmp", "/pics/c.bmp"}));
  EXPECT_EQ(s.File_Attr, 1);  // the last pass's word
}

TEST(Catalogue, AFailedAttributeLookUpEndsThatCallOnly) {
  MemoryFiles files;
  files.add(in_pics("a.bmp"));
  // No attribute word can be read for this file. The bitmap call stops here in each pass, so
  // a.bmp, found before it, is kept and c.bmp is not reached. The GIF and JPEG calls still run,
  // and so does the later pass that takes the read-only e.jpg.
  files.add(in_pics("b.bmp"), std::nullopt);
  files.add(in_pics("c.bmp"));
  files.add(in_pics("d.gif"));
  files.add(in_pics("e.jpg"), kAttrReadOnly);
  Settings s;
  s.Kind_On = {1, 1, 1, 1};
  Make_File_List(s, "/pics", files);
  EXPECT_EQ(
      std::vector<std::string>(s.File_List.begin() + 1, s.File_List.begin() + 1 + s.File_Count),
      (std::vector<std::string>{"/pics/a.bmp", "/pics/d.gif", "/pics/e.jpg"}));
}

TEST(Catalogue, ARescanOverwritesTheEntriesItNeeds) {
  MemoryFiles files;
  files.add(in_pics("z.bmp"));
  files.add(in_pics("y.gif"));
  Settings s;
  s.Kind_On = {1, 1, 1, 1};
  Make_File_List(s, "/pics", files);
  // With bitmaps off, the second scan must count from the start again: one entry, not the first
  // scan's two plus one.
  s.Kind_On = {0, 1, 1, 1};
  Make_File_List(s, "/pics", files);
  ASSERT_EQ(s.File_Count, 1);
  EXPECT_EQ(s.File_List[1], "/pics/y.gif");
}

TEST(SortFiles, EqualsTheExchangeSortOverUtf16Units) {
  // U+FF21 (Ａ) follows U+1F600 in UTF-8 byte order but precedes it in UTF-16.
  std::vector<std::string> names = {"Ａ", "😀", "a", "A", "é", "a", "\xff", "ｱ", "", "Z"};
  // The fixed seed repeats the same shuffles on each run, so a failing round can be reproduced.
  std::mt19937 gen(7);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(names.begin(), names.end(), gen);
    Settings s;
    // Sort_Files gets no scan before it here, so the count is set by hand to cover the names,
    // which are placed after the slot 0 a new Settings already has.
    s.File_Count = static_cast<int16_t>(names.size());
    s.File_List.insert(s.File_List.end(), names.begin(), names.end());
    std::vector<std::string> exchange = names;
    // The reference order: each place is compared with all later ones and swapped when not
    // smaller. Equal names are swapped too, which cannot be seen, as the two "a" are the same
    // text.
    for (size_t j = 0; j < exchange.size(); ++j)
      for (size_t i = j + 1; i < exchange.size(); ++i)
        if (utf16_units(exchange[j]) >= utf16_units(exchange[i]))
          std::swap(exchange[j], exchange[i]);
    Sort_Files(s);
    EXPECT_EQ(std::vector<std::string>(s.File_List.begin() + 1, s.File_List.end()), exchange);
  }
  // The emoji begins with the surrogate D83D, below FF21; in UTF-8 its first byte F0 is above EF.
  EXPECT_LT(utf16_units("😀"), utf16_units("Ａ"));
}

}  // namespace
}  // namespace tolvi
