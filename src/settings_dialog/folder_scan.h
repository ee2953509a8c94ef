// The dialog's own folder scan: the twin of the catalogue's Add_Files, with a
// live count and a message box for errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tolvi {

// The description shown when a scan would take more files than Dlg_Count holds.
inline constexpr const char* kOverflowText = "Overflow";

// What a running scan tells the dialog.
class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  // lbl_Kei shows the new count.
  virtual void show_count(int16_t count) = 0;
  // Processes every pending event; other handlers of the dialog run inside.
  virtual void yield() = 0;
  // An OK-only message box with the platform's description of an error.
  virtual void report_error(const std::string& text) = 0;
};

// The list a scan fills: entries 0 to Dlg_Count - 1 of Dlg_List are valid.
struct ScanList {
  std::vector<std::string>& Dlg_List;
  int16_t& Dlg_Count;
};

// Appends to the list every file that `pattern` lists whose attribute word is
// exactly `attribute`. The attribute and the listing position are this call's
// own, so the handlers that run inside its yields cannot disturb it.
void Scan_Folder(const std::string& pattern, int16_t attribute, ScanList list, FileSystem& files,
                 ScanProgress& progress);

}  // namespace tolvi
