/*
 * Wraps the system's modal dialogs, the shell's open command and the caption animation for the
 * settings dialog. Text is widened on the way in and narrowed on the way out, and a cancelled
 * chooser comes back as an empty result.
 */
#include "backends/win32/dialog_services_win32.h"

#include <shellapi.h>
#include <shlobj.h>

#include "backends/win32/wide_text.h"

namespace tolvi::win32 {

namespace {

RECT to_rect(const ScreenRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

CHOOSECOLORW color_chooser_record(HWND owner, HINSTANCE instance, COLORREF* custom) {
  CHOOSECOLORW record{};
  record.lStructSize = sizeof(record);
  record.hwndOwner = owner;
  // The structure declares this field as an HWND, hence the cast.
  record.hInstance = reinterpret_cast<HWND>(instance);
  record.rgbResult = 0;
  // Only the pointer is stored, so the 16 slots must outlive the chooser.
  record.lpCustColors = custom;
  record.Flags = CC_PREVENTFULLOPEN;
  return record;
}

std::optional<int32_t> choose_color(HWND owner, const std::array<int32_t, 16>& custom) {
  COLORREF slots[16];
  for (std::size_t k = 0; k < custom.size(); ++k) slots[k] = static_cast<COLORREF>(custom[k]);
  CHOOSECOLORW record = color_chooser_record(owner, GetModuleHandleW(nullptr), slots);
  // Cancelling and failing both give false, and both mean no choice.
  if (!ChooseColorW(&record)) return std::nullopt;
  return static_cast<int32_t>(record.rgbResult & 0x00FFFFFFu);
}

std::string browse_for_folder(HWND owner, const std::string& title) {
  // The browser writes the folder's display name here and expects room for MAX_PATH characters;
  // the path itself comes from the returned item.
  wchar_t display_name[kPathChars] = {};
  const std::wstring wide_title = widen(title);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pidlRoot = nullptr;
  info.pszDisplayName = display_name;
  info.lpszTitle = wide_title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;  // folders of the file system only
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
  if (!item) return {};
  std::wstring path(kLongPathChars, L'\0');
  const bool ok = SHGetPathFromIDListEx(item, path.data(), kLongPathChars, GPFIDL_DEFAULT);
  // The item belongs to the caller, so it is freed before the result is checked, on success and
  // failure alike.
  CoTaskMemFree(item);
  if (!ok) return {};
  // Cuts the buffer at the terminator, or the unused rest would become part of the path.
  path.resize(path.find(L'\0'));
  return narrow(path);
}

void message_box(HWND owner, const std::string& text) {
  MessageBoxW(owner, widen(text).c_str(), kMessageBoxCaption, MB_OK);
}

bool open_address(HWND owner, const std::string& address) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(owner, L"open", widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;  // larger than 32 means success
}

void zoom(HWND window, const ScreenRect& from, const ScreenRect& to, AnimateRectsFn animate) {
  const RECT a = to_rect(from);
  const RECT b = to_rect(to);
  animate(window, IDANI_CAPTION, &a, &b);
}

}  // namespace tolvi::win32
