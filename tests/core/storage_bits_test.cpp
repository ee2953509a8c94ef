// Files whose attribute words carry bits that only say how they are stored take
// part in the catalogue's passes and the dialog's scan as plain files do; files
// whose data is only online stay out of both.
#include "startup/storage_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "memory_files.h"
#include "settings_dialog/folder_scan.h"
#include "startup/catalogue.h"

namespace tolvi {
namespace {

using testing::kWindowsPaths;
using testing::MemoryFiles;
using Paths = std::vector<std::string>;

struct Case {
  const char* name;
  int word;
  bool taken;
};

// Words seen on Windows (a OneDrive folder among them).
constexpr Case kCases[] = {
    {"plain.bmp", 0x20, true},
    {"compressed.bmp", 0x820, true},
    {"not-indexed.bmp", 0x2020, true},
    {"encrypted-readonly.bmp", 0x4001, true},
    {"sparse-normal.bmp", 0x200, true},
    {"integrity-noscrub.bmp", 0x28020, true},
    {"pinned.bmp", 0x80020, true},
    {"unpinned-readonly.bmp", 0x100001, true},
    {"cloud-placeholder.bmp", 0x80020, true},  // 0x80420 with the reparse bit cleared
    {"online-only.bmp", 0x501620, false},
    {"recall-on-data-access.bmp", 0x400020, false},
    {"recall-on-open.bmp", 0x40020, false},
    {"offline.bmp", 0x1020, false},
    {"link.bmp", 0x420, false},  // a reparse point that is no cloud placeholder
    {"hidden-compressed.bmp", 0x822, false},
    {"system-encrypted.bmp", 0x4024, false},
};

class StorageBits : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Case& c : kCases) files_.add(path(c.name), c.word);
  }
  static std::string path(const std::string& name) { return "C:\\pics\\" + name; }
  static Paths wanted() {
    Paths out;
    for (const Case& c : kCases)
      if (c.taken) out.push_back(path(c.name));
    std::sort(out.begin(), out.end());
    return out;
  }

  MemoryFiles files_{kWindowsPaths};
};

TEST_F(StorageBits, TheCataloguesPassesTakeStoredFilesAndLeaveOnlineOnesOut) {
  Settings s;
  s.Kind_On = {1, 0, 0, 0};
  Make_File_List(s, "C:\\pics", files_);
  Paths got(s.File_List.begin() + 1, s.File_List.begin() + 1 + s.File_Count);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, wanted());
}

TEST_F(StorageBits, TheDialogsScanTakesTheSameFiles) {
  struct NoProgress : ScanProgress {
    void show_count(int16_t) override {}
    void yield() override {}
    void report_error(const std::string& text) override { ADD_FAILURE() << text; }
  } progress;
  std::vector<std::string> list;
  int16_t count = 0;
  for (const int16_t attribute : kPassAttributes)
    Scan_Folder("C:\\pics\\*.bmp", attribute, {list, count}, files_, progress);
  Paths got(list.begin(), list.begin() + count);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, wanted());
}

}  // namespace
}  // namespace tolvi
