// The system's dialogs and shell as the settings dialog uses them: the colour
// chooser, the folder browser, the message box, the link's default handler and
// the opening and closing zoom.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commdlg.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "settings_dialog/dialog_host.h"

namespace tolvi::win32 {

inline constexpr const wchar_t* kMessageBoxCaption = L"Tolvi";
inline constexpr int kPathChars = MAX_PATH;     // the browser's display name, 260 characters
inline constexpr DWORD kLongPathChars = 32768;  // the longest path Windows has

// The colour chooser's record: opens on no colour (0), offers `custom` (16
// slots) and cannot define new colours.
CHOOSECOLORW color_chooser_record(HWND owner, HINSTANCE instance, COLORREF* custom);

// Shows the colour chooser over `owner` with these custom colours (a fresh
// copy: nothing the chooser does to them is kept); the colour confirmed, or nothing.
std::optional<int32_t> choose_color(HWND owner, const std::array<int32_t, 16>& custom);

// The folder browser from the desktop with this title; the chosen folder's
// path, or empty text when it was cancelled or is no file-system folder.
std::string browse_for_folder(HWND owner, const std::string& title);

// An OK-only message box over `owner`.
void message_box(HWND owner, const std::string& text);

// Hands the address to the system's default handler ("open"); false when that fails.
bool open_address(HWND owner, const std::string& address);

// The zoom between two screen rectangles, as the caption animates.
using AnimateRectsFn = BOOL(WINAPI*)(HWND, int, const RECT*, const RECT*);
void zoom(HWND window, const ScreenRect& from, const ScreenRect& to,
          AnimateRectsFn animate = DrawAnimatedRects);

}  // namespace tolvi::win32
