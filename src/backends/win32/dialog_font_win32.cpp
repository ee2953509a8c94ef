/*
 * Picks the dialog's font family from an ordered list of names and makes GDI fonts from it.
 * dialog_font_families() turns the shared comma list into wide names, first_installed_family()
 * asks the system about them in turn, and create_dialog_font() keeps the answer for the rest of
 * the process.
 */
#include "backends/win32/dialog_font_win32.h"

#include <string_view>

#include "backends/win32/wide_text.h"
#include "settings_dialog/form_layout.h"

namespace tolvi::win32 {

namespace {

constexpr const wchar_t* kJapaneseFaceName = L"ＭＳ Ｐゴシック";

int CALLBACK note_found(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;  // one is enough
}

bool installed(HDC dc, const std::wstring& family) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  // A name of 32 characters or more does not fit lfFaceName with its terminator, so it counts as
  // not installed.
  if (family.size() >= LF_FACESIZE) return false;
  family.copy(wanted.lfFaceName, family.size());
  bool found = false;
  EnumFontFamiliesExW(dc, &wanted, note_found, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

}  // namespace

std::vector<std::wstring> dialog_font_families() {
  std::vector<std::wstring> families{kJapaneseFaceName};
  std::string_view list = kFontFamilies;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    while (name.starts_with(' ')) name.remove_prefix(1);
    // Empty pieces are skipped: "A,, B" gives A and B.
    if (!name.empty()) families.push_back(widen(name));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return families;
}

std::wstring first_installed_family(const std::vector<std::wstring>& families) {
  if (families.empty()) return {};
  HDC dc = GetDC(nullptr);
  std::wstring chosen = families.front();
  for (const std::wstring& family : families) {
    if (!installed(dc, family)) continue;
    chosen = family;
    break;
  }
  ReleaseDC(nullptr, dc);
  return chosen;
}

HFONT create_dialog_font(bool underlined, int scale) {
  // Looked up on the first call only; later calls differ just in height and underline.
  static const std::wstring family = first_installed_family(dialog_font_families());
  LOGFONTW font{};
  font.lfHeight = -kFontPixels * scale;  // the characters' height, without the leading
  font.lfWeight = FW_NORMAL;
  font.lfUnderline = underlined ? TRUE : FALSE;
  font.lfCharSet = SHIFTJIS_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  // At most 31 characters are copied, and the zeroed record supplies the terminator.
  family.copy(font.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&font);
}

}  // namespace tolvi::win32
