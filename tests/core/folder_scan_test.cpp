/*
 * Runs Scan_Folder over files held in memory and checks which paths it appends and what it
 * reports. A call takes one pattern and one attribute value, appends to the list at the running
 * count, and tells its progress object about each file taken. The recorder keeps counts, yields
 * and error boxes in a single sequence, so their order can be checked as well. Its yield hook lets
 * a test change or list the folder in the middle of a scan.
 */
#include "settings_dialog/folder_scan.h"

#include <gtest/gtest.h>

#include <functional>

#include "memory_files.h"

namespace tolvi {
namespace {

struct RecordingProgress : ScanProgress {
  void show_count(int16_t count) override { events.push_back("count " + std::to_string(count)); }
  void yield() override {
    events.push_back("yield");
    if (on_yield) on_yield();
  }
  void report_error(const std::string& text) override { events.push_back("box " + text); }
  std::vector<std::string> events;
  std::function<void()> on_yield;
};

// Files of the folder "/pics".
struct PicsFolder : testing::MemoryFiles {
  void add(const std::string& name, int attributes) {
    MemoryFiles::add("/pics/" + name, attributes);
  }
};

struct FolderScan : ::testing::Test {
  PicsFolder folder;
  RecordingProgress progress;
  std::vector<std::string> Dlg_List;
  int16_t Dlg_Count = 0;
  void scan(const std::string& pattern, int16_t attribute) {
    // The list and the count are passed on by reference, so both carry over from one scan to the
    // next within a test.
    Scan_Folder(pattern, attribute, {Dlg_List, Dlg_Count}, folder, progress);
  }
};

TEST_F(FolderScan, TakesExactAttributeMatchesWithALiveCount) {
  folder.add("a.bmp", 0);
  folder.add("b.bmp", 33);  // read-only with archive: no pass takes it
  folder.add("c.bmp", 0);
  folder.add("d.bmp", 2);
  folder.add("e.jpg", 0);  // another kind
  Dlg_List = {"old0", "old1", "old2", "old3"};
  Dlg_Count = 1;  // entries after the count are overwritten, the first is kept
  scan("/pics/*.bmp", 0);
  EXPECT_EQ(Dlg_Count, 3);
  // Writing starts at index 1, the old count, and the stale tail is gone: four old entries end as
  // three.
  EXPECT_EQ(Dlg_List, (std::vector<std::string>{"old0", "/pics/a.bmp", "/pics/c.bmp"}));
  EXPECT_EQ(progress.events, (std::vector<std::string>{"count 2", "yield", "count 3", "yield"}));
}

// The base is the pattern up to its last separator, taken as it stands, so "//" stays in front of
// the name.
TEST_F(FolderScan, ADoubledSeparatorIsKeptInTheBase) {
  folder.MemoryFiles::add("/a.bmp", 32);
  scan("//*.bmp", 32);
  ASSERT_EQ(Dlg_Count, 1);
  EXPECT_EQ(Dlg_List[0], "//a.bmp");
}

TEST_F(FolderScan, AnUnlistableFolderShowsThePlatformTextAndAddsNothing) {
  folder.add_folder("/locked");
  folder.fail_listing("/locked/*.bmp", "Permission denied");
  scan("/locked/*.bmp", 0);
  EXPECT_EQ(Dlg_Count, 0);
  EXPECT_EQ(progress.events, (std::vector<std::string>{"box Permission denied"}));
}

TEST_F(FolderScan, AFileGoneBeforeItsAttributesAreReadEndsTheCallWithABox) {
  folder.add("a.bmp", 0);
  folder.add("b.bmp", 0);
  // The names are listed before the first yield, so b.bmp is still due when it vanishes, and
  // reading its attributes fails. The file already taken stays counted.
  progress.on_yield = [&] { folder.remove("/pics/b.bmp"); };
  scan("/pics/*.bmp", 0);
  EXPECT_EQ(Dlg_Count, 1);
  EXPECT_EQ(progress.events.back(), "box No such file or directory");
}

TEST_F(FolderScan, OverflowAt32767EndsTheCallAtTheFileTaken) {
  folder.add("a.bmp", 0);
  folder.add("b.bmp", 0);
  folder.add("c.bmp", 0);
  // The list itself is still empty here, so the scan has to grow it to reach index 32766. The file
  // a.bmp brings the count to 32767, b.bmp raises the box, and c.bmp is not looked at.
  Dlg_Count = 32766;
  scan("/pics/*.bmp", 0);
  EXPECT_EQ(Dlg_Count, 32767);
  EXPECT_EQ(Dlg_List[32766], "/pics/a.bmp");
  EXPECT_EQ(progress.events, (std::vector<std::string>{"count 32767", "yield",
                                                       std::string("box ") + kOverflowText}));
  progress.events.clear();
  scan("/pics/*.bmp", 0);  // every later call ends at its first file taken
  EXPECT_EQ(progress.events, (std::vector<std::string>{std::string("box ") + kOverflowText}));
}

TEST_F(FolderScan, ListingsMadeInsideItsYieldsDoNotMoveItsPosition) {
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) folder.add(name, 0);
  // A kind switch inside the yield lists the folder anew with another filter.
  progress.on_yield = [&] {
    // The nested listing goes into its own vector. A scan that relied on a position shared with
    // the file service would skip b.bmp or c.bmp afterwards.
    std::vector<std::string> other;
    folder.list("/pics/*.bmp", other);
    folder.attributes("/pics/c.bmp");
  };
  scan("/pics/*.bmp", 0);
  EXPECT_EQ(Dlg_Count, 3);
  EXPECT_EQ(Dlg_List[2], "/pics/c.bmp");
}

}  // namespace
}  // namespace tolvi
