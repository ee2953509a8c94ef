// The settings dialog's colour chooser: a modal window over the dialog with the
// preset colours and 16 custom colours; no colour can be defined in it.
#pragma once

#include <gtk/gtk.h>

#include <array>
#include <cstdint>
#include <optional>

namespace tolvi::gtk {

inline constexpr const char* kColorChooserTitle = "色の設定";

// Layout of the chooser's client area, in pixels.
inline constexpr int kChooserColumns = 8;
inline constexpr int kPresetRows = 6;
inline constexpr int kCustomRows = 2;
inline constexpr int kCellWidth = 22, kCellHeight = 18;
inline constexpr int kCellPitchX = 26, kCellPitchY = 22;
inline constexpr int kChooserMargin = 10;
inline constexpr int kPresetTop = 26;
inline constexpr int kCustomTop = kPresetTop + kPresetRows * kCellPitchY + 22;
inline constexpr int kChooserButtonTop = kCustomTop + kCustomRows * kCellPitchY + 8;
inline constexpr int kChooserButtonWidth = 96, kChooserButtonHeight = 26;
inline constexpr int kChooserWidth = 2 * kChooserMargin + kChooserColumns * kCellPitchX - 4;
inline constexpr int kChooserHeight = kChooserButtonTop + kChooserButtonHeight + kChooserMargin;

// Top-left corner of a preset cell (row 0..5) or custom cell (row 0..1).
inline constexpr int cell_left(int column) {
  return kChooserMargin + column * kCellPitchX;
}
inline constexpr int preset_top(int row) {
  return kPresetTop + row * kCellPitchY;
}
inline constexpr int custom_top(int row) {
  return kCustomTop + row * kCellPitchY;
}

// The preset colours, row by row, 0x00BBGGRR.
extern const std::array<int32_t, kChooserColumns * kPresetRows> kPresetColors;

// Shows the chooser modally over `parent` with these custom colours and
// waits; the colour picked and confirmed, or nothing.
std::optional<int32_t> choose_color(GtkWindow* parent, const std::array<int32_t, 16>& custom);

}  // namespace tolvi::gtk
