// The process-wide Settings record: the user's choices, the picture catalogue,
// the play order and the few values that several windows share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvi {

struct Settings {
  // Choices read from the settings file (defaults are applied by Load_Settings).
  std::string Img_Dir;
  int16_t Order_Mode = 0;
  int16_t Size_Mode = 0;
  std::array<int16_t, 4> Kind_On{};
  int32_t Back_Color = 0;  // 0x00BBGGRR
  int16_t Interval_Sec = 0;

  // Catalogue: File_List[1..File_Count] are full paths; slot 0 is unused.
  std::vector<std::string> File_List{std::string()};
  int16_t File_Count = 0;
  int16_t File_Attr = 0;

  // Play order: Play_Order[1..File_Count] hold catalogue indexes; slot 0 is unused.
  std::vector<int16_t> Play_Order{0};

  int32_t Cursor_Count = 0;

  // Pointer position when the settings dialog opened.
  int16_t Cur_X = 0;
  int16_t Cur_Y = 0;

  // Preview geometry in layout units (15 per pixel at 96 dpi).
  int16_t Prev_Left = 0;
  int16_t Prev_Top = 0;
  int16_t Prev_Width = 0;
  int16_t Prev_Height = 0;
};

}  // namespace tolvi
