/*
 * Appends the files of one pattern whose attribute word matches to the caller's list, each with
 * its folder in front, and yields after each one.
 */
#include "settings_dialog/folder_scan.h"

#include "startup/catalogue.h"
#include "startup/storage_bits.h"

namespace tolvi {

void Scan_Folder(const std::string& pattern, int16_t attribute, ScanList list, FileSystem& files,
                 ScanProgress& progress) {
  const PathConvention paths = files.path_convention();
  const std::string base = Dir_Part(pattern, paths) + paths.separator;
  std::vector<std::string> names;
  if (!files.list(pattern, names)) {
    progress.report_error(files.error_text());
    return;
  }
  for (const std::string& name : names) {
    const std::optional<int> word = files.attributes(base + name);
    if (!word) {
      progress.report_error(files.error_text());
      return;
    }
    if (pass_word(*word) != attribute) continue;
    if (list.Dlg_Count >= kMaxFiles) {
      progress.report_error(kOverflowText);
      return;
    }
    // Dlg_Count marks the end of the list, not the vector's size: at count 3 this cuts or grows to
    // 4 entries, and index 3 is filled.
    list.Dlg_List.resize(static_cast<std::size_t>(list.Dlg_Count) + 1);
    list.Dlg_List[list.Dlg_Count] = base + name;
    ++list.Dlg_Count;
    progress.show_count(list.Dlg_Count);
    progress.yield();
  }
}

}  // namespace tolvi
