// The picture catalogue on real folders: passes by exact attribute word,
// kinds, order, the cap, and the path helpers.
#include "startup/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <unordered_map>

#include "backends/posix/posix_file_system.h"
#include "startup/text_encoding.h"
#include "temp_folder.h"

namespace tolvi {
namespace {

using tolvi::testing::TempFolder;

// Checks how Make_File_List fills a Settings from a folder, and the folder and path helpers around
// it. Tests of modes, links and folder names run on a real TempFolder through posix_file_system(),
// while those that need chosen attribute words, failing look-ups or tens of thousands of names use
// ScriptedFiles under "/pics". This helper runs one scan on fresh Settings and returns the entries
// found. Sort_Files is tested apart, against a plain exchange sort.
std::vector<std::string> catalogue(const std::string& folder,
                                   std::array<int16_t, 4> kinds = {1, 1, 1, 1}) {
  Settings s;
  s.Kind_On = kinds;
  Make_File_List(s, folder, posix_file_system());
  // Entries are numbered from 1: slot 0 is skipped, and File_Count, not the list's size, says
  // where the result ends.
  return {s.File_List.begin() + 1, s.File_List.begin() + 1 + s.File_Count};
}

// Capitals have the lower code units: A is 0x41, C 0x43 and b 0x62, so b.bmp comes last although a
// dictionary order would put it second.
TEST(Catalogue, SortsOrdinallySoCapitalsComeFirst) {
  TempFolder dir;
  for (const char* name : {"b.bmp", "C.gif", "A.jpg"}) dir.write(name);
  EXPECT_EQ(catalogue(dir.path()),
            (std::vector<std::string>{dir.file("A.jpg"), dir.file("C.gif"), dir.file("b.bmp")}));
}

// The word is compared whole, not bit by bit: .hidden.bmp has 34 = 32 + 2 and .hidden_ro.bmp 3 = 1
// + 2, and both stay out although they contain an accepted 32 or 1.
TEST(Catalogue, TakesOnlyTheExactAttributeWordsOfThePasses) {
  TempFolder dir;
  dir.write("archive.bmp");                                   // 32
  dir.write("readonly.bmp", "x", 0444);                       // 1
  dir.write(".hidden.bmp");                                   // 34
  dir.write(".hidden_ro.bmp", "x", 0444);                     // 3
  std::filesystem::create_directory(dir.file("folder.bmp"));  // 16
  mkfifo(dir.file("pipe.bmp").c_str(), 0644);                 // 36 (system)
  dir.write("other.png");
  std::filesystem::create_symlink(dir.file("archive.bmp"), dir.file("link.bmp"));  // followed: 32
  EXPECT_EQ(catalogue(dir.path()),
            (std::vector<std::string>{dir.file("archive.bmp"), dir.file("link.bmp"),
                                      dir.file("readonly.bmp")}));
}

// The four switches stand for BMP, GIF, JPEG and WMF in that order, and the JPEG one covers both
// .jpg and .jpeg. Values such as 2, -1 and 3 count as off, so a test for non-zero would break
// this.
TEST(Catalogue, OnlyAKindOfExactly1TakesPart) {
  TempFolder dir;
  for (const char* name : {"a.bmp", "a.gif", "a.jpg", "b.jpeg", "a.wmf", "A.WMF"}) dir.write(name);
  EXPECT_EQ(catalogue(dir.path(), {2, -1, 1, 0}),
            (std::vector<std::string>{dir.file("a.jpg"), dir.file("b.jpeg")}));
  EXPECT_EQ(catalogue(dir.path(), {0, 0, 0, 1}),
            (std::vector<std::string>{dir.file("A.WMF"), dir.file("a.wmf")}));
  EXPECT_TRUE(catalogue(dir.path(), {2, -1, 0, 3}).empty());
}

TEST(Catalogue, ATrailingSeparatorDoublesItInTheEntries) {
  TempFolder dir;
  dir.write("p.gif");
  EXPECT_EQ(catalogue(dir.path() + "/"), std::vector<std::string>{dir.path() + "//p.gif"});
}

// The two functions treat the same text differently: Folder_Exists still finds the folder with two
// blanks after it, while the scan yields no entries.
TEST(Catalogue, TrailingBlanksAreFoundButNotScanned) {
  TempFolder dir;
  dir.write("p.gif");
  EXPECT_TRUE(Folder_Exists(dir.path() + "  ", posix_file_system()));
  EXPECT_TRUE(catalogue(dir.path() + "  ").empty());
}

// What the root holds differs between machines, so the names aren't checked, just that each entry
// is a slash and a name, whose Dir_Part is empty.
TEST(Catalogue, AnEmptyFolderTextListsTheRoot) {
  EXPECT_TRUE(Folder_Exists("", posix_file_system()));
  Settings s;
  s.Kind_On = {1, 1, 1, 1};
  Make_File_List(s, "", posix_file_system());
  for (int i = 1; i <= s.File_Count; ++i) EXPECT_EQ(Dir_Part(s.File_List[i]), "");
}

TEST(Catalogue, FolderExistsOnlyForAFolderThatCanBeListed) {
  TempFolder dir;
  dir.write("file");
  std::filesystem::create_directory(dir.file("empty"));
  EXPECT_TRUE(Folder_Exists(dir.path(), posix_file_system()));
  EXPECT_TRUE(Folder_Exists(dir.file("empty"), posix_file_system()));  // "." and ".." are listed
  EXPECT_FALSE(Folder_Exists(dir.file("missing"), posix_file_system()));
  EXPECT_FALSE(Folder_Exists(dir.file("file"), posix_file_system()));
}

TEST(PathHelpers, DirPartAndAddBslash) {
  const std::pair<const char*, const char*> dir_parts[] = {
      {"/Pics/*.bmp", "/Pics"}, {"/*.bmp", ""},    {"//*.bmp", "/"}, {"*.bmp", ""},
      {"a:b/c", "a:b"},         {"/x/y/", "/x/y"},
  };
  for (const auto& [path, expected] : dir_parts) EXPECT_EQ(Dir_Part(path), expected) << path;
  const std::pair<const char*, const char*> slashed[] = {
      {"/Pics", "/Pics/"}, {"/Pics/", "/Pics/"}, {"/Pics  ", "/Pics/"},
      {"", "/"},           {"   ", "/"},         {"/a\t", "/a\t/"},
  };
  for (const auto& [path, expected] : slashed) EXPECT_EQ(Add_Bslash(path), expected) << path;
}

// A listing in a fixed order: every pattern lists the names with its
// extension, each with its scripted attribute word (nothing: the look-up fails).
class ScriptedFiles final : public FileSystem {
 public:
  std::vector<std::pair<std::string, std::optional<int>>> entries;
  int lookups = 0;

  // Names come back in the order of `entries`, so a test decides which file a scan meets first.
  // The match on the extension is case-sensitive.
  bool list(const std::string& pattern, std::vector<std::string>& names) override {
    names.clear();
    const std::string extension = pattern.substr(pattern.rfind('.'));
    for (const auto& [name, attributes] : entries)
      if (name.ends_with(extension)) names.push_back(name);
    return true;
  }
  // Each call counts, failed ones too. A path that isn't scripted and one scripted with nothing
  // give the same empty answer.
  std::optional<int> attributes(const std::string& path) override {
    ++lookups;
    // The index is rebuilt when the number of entries changes, so a word altered in place after a
    // look-up would go unnoticed: fill `entries` before scanning.
    if (indexed_ != entries.size()) index();
    const auto it = by_path_.find(path);
    return it == by_path_.end() ? std::nullopt : it->second;
  }

 private:
  // Tens of thousands of entries are looked up one by one: by path, not by a walk.
  void index() {
    by_path_.clear();
    // The folder is fixed here, so scans of these files must be given "/pics" without a trailing
    // slash.
    for (const auto& [name, attributes] : entries) by_path_.emplace("/pics/" + name, attributes);
    indexed_ = entries.size();
  }
  std::unordered_map<std::string, std::optional<int>> by_path_;
  std::size_t indexed_ = 0;
};

TEST(Catalogue, StopsAt32767Entries) {
  constexpr int kEach = 20000;
  ScriptedFiles files;
  for (const char* extension : {".bmp", ".gif", ".jpg"})
    for (int i = 0; i < kEach; ++i)
      files.entries.emplace_back("n" + std::to_string(i) + extension, kAttrArchive);
  Settings s;
  s.Kind_On = {1, 1, 1, 0};
  Make_File_List(s, "/pics", files);
  EXPECT_EQ(s.File_Count, 32767);
  // Passes 1 and 3 match nothing; in pass 2 the GIF call ends at the match
  // that would be entry 32768 and the JPEG call at its first match.
  const int gif_matches = 32767 - kEach + 1;
  // In numbers: 60000 look-ups in pass 1, then 20000 BMPs, 12768 GIFs and 1 JPEG in pass 2, and
  // 60000 in pass 3, 152769 in all. The full list ends a call at a match, not before, so pass 3
  // still looks at every file.
  EXPECT_EQ(files.lookups, 3 * kEach + (kEach + gif_matches + 1) + 3 * kEach);
  EXPECT_EQ(std::count_if(s.File_List.begin() + 1, s.File_List.begin() + 32768,
                          [](const std::string& p) { return p.ends_with(".jpg"); }),
            0);
}

// d.bmp has 33 = 32 + 1, two accepted words combined, and is still left out because no pass looks
// for 33.
TEST(Catalogue, ThePassesTakeTheWords0And32And1Only) {
  ScriptedFiles files;
  files.entries = {{"a.bmp", 0}, {"b.bmp", 32}, {"c.bmp", 1},   {"d.bmp", 33},
                   {"e.bmp", 2}, {"f.bmp", 16}, {"g.bmp", 128}, {"h.bmp", 4}};
  Settings s;
  s.Kind_On = {1, 0, 0, 0};
  Make_File_List(s, "/pics", files);
  EXPECT_EQ(
      std::vector<std::string>(s.File_List.begin() + 1, s.File_List.begin() + 1 + s.File_Count),
      (std::vector<std::string>{"/pics/a.bmp", "/pics/b.bmp", "/pics/c.bmp"}));
  EXPECT_EQ(s.File_Attr, 1);  // the last pass's word
}

// b.bmp ends the BMP call, so c.bmp is not reached. The GIF call of the same pass still finds
// d.gif, and the later read-only pass still finds e.jpg.
TEST(Catalogue, AFailedAttributeLookUpEndsThatCallOnly) {
  ScriptedFiles files;
  files.entries = {{"a.bmp", kAttrArchive},
                   {"b.bmp", std::nullopt},
                   {"c.bmp", kAttrArchive},
                   {"d.gif", kAttrArchive},
                   {"e.jpg", kAttrReadOnly}};
  Settings s;
  s.Kind_On = {1, 1, 1, 1};
  Make_File_List(s, "/pics", files);
  EXPECT_EQ(
      std::vector<std::string>(s.File_List.begin() + 1, s.File_List.begin() + 1 + s.File_Count),
      (std::vector<std::string>{"/pics/a.bmp", "/pics/d.gif", "/pics/e.jpg"}));
}

// Both scans share one Settings. The first leaves y.gif and z.bmp; the second, without BMPs, must
// count from the start again and end at 1 instead of adding to the old two.
TEST(Catalogue, ARescanOverwritesTheEntriesItNeeds) {
  ScriptedFiles files;
  files.entries = {{"z.bmp", kAttrArchive}, {"y.gif", kAttrArchive}};
  Settings s;
  s.Kind_On = {1, 1, 1, 1};
  Make_File_List(s, "/pics", files);
  s.Kind_On = {0, 1, 1, 1};
  Make_File_List(s, "/pics", files);
  ASSERT_EQ(s.File_Count, 1);
  EXPECT_EQ(s.File_List[1], "/pics/y.gif");
}

TEST(SortFiles, EqualsTheExchangeSortOverUtf16Units) {
  // U+FF21 (Ａ) follows U+1F600 in UTF-8 byte order but precedes it in UTF-16.
  std::vector<std::string> names = {"Ａ", "😀", "a", "A", "é", "a", "\xff", "ｱ", "", "Z"};
  // A fixed seed repeats the same 20 shuffles in each run with the same library, so a failing
  // order can be had again.
  std::mt19937 gen(7);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(names.begin(), names.end(), gen);
    Settings s;
    s.File_Count = static_cast<int16_t>(names.size());
    // Appended behind slot 0, which the sort must leave out; the names then fill 1 to File_Count.
    s.File_List.insert(s.File_List.end(), names.begin(), names.end());
    std::vector<std::string> exchange = names;
    for (size_t j = 0; j < exchange.size(); ++j)
      for (size_t i = j + 1; i < exchange.size(); ++i)
        if (utf16_units(exchange[j]) >= utf16_units(exchange[i]))
          std::swap(exchange[j], exchange[i]);
    Sort_Files(s);
    EXPECT_EQ(std::vector<std::string>(s.File_List.begin() + 1, s.File_List.end()), exchange);
  }
  // U+1F600 starts with the surrogate 0xD83D, which is below 0xFF21.
  EXPECT_LT(utf16_units("😀"), utf16_units("Ａ"));
}

}  // namespace
}  // namespace tolvi
