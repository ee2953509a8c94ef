// The entry procedure's host on Win32: the instance test by caption with
// FindWindow, the cursor through ShowCursor, and the three modes.
#pragma once

#include <string>

#include "startup/main_procedure.h"

namespace tolvi::win32 {

class Win32StartupHost final : public StartupHost {
 public:
  // `text`: the argument text, for the owner window /c:HWND names.
  explicit Win32StartupHost(std::string text) : text_(std::move(text)) {}
  bool window_exists(std::string_view caption) override;
  int start_preview(uint32_t host_window) override;
  int start_dialog(Settings& settings, const Services& services) override;
  int32_t hide_cursor() override;
  int start_saver(Settings& settings, Random& random, bool cursor_hidden,
                  const Services& services) override;

 private:
  std::string text_;
};

}  // namespace tolvi::win32
