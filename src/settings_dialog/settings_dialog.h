// The settings dialog Tolvi_P: its load sequence, the handlers of its controls
// and the choices it holds. It knows no widgets: the back end forwards the
// events of the form's controls here and realises what the handlers ask of the
// DialogHost.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/services.h"
#include "settings_dialog/dialog_host.h"
#include "settings_dialog/form_layout.h"
#include "startup/settings.h"

namespace tolvi {

class Tolvi_P {
 public:
  // OK asks the settings location for the file's path anew when it writes.
  Tolvi_P(Settings& settings, DialogHost& host, const Services& services);

  // The load sequence, run before the window is shown; ends with the opening zoom.
  void Form_Load();
  // The closing zoom, however the dialog is closed.
  void Form_Unload();

  // --- Events from the back end ---
  // Any mouse button went down on a control (a button's caption, the link).
  void mouse_down(ControlId control);
  // The mouse button came up; delivered to the control that took the press,
  // wherever the pointer is now.
  void mouse_up(ControlId control);
  // HS changed its value to `value`, or its thumb moved there while dragged.
  void HS_Change(int value);
  // The frame's close box: unloads without saving. The modal display then returns.
  void close_box();

  // --- The choices ---
  // Chooses order `index` (0 sequential, 1 shuffled) and shows it on the order buttons.
  void Set_Order(int16_t index);
  // Chooses processing size `index` (0..3) and shows it on the size buttons.
  void Set_Size(int16_t index);
  // Switches kind `index` on or off and rebuilds the catalogue and the list from the folder.
  void Toggle_Kind(int16_t index);

  // --- Folder choice, list scan, thumbnail (folder_choice.cpp) ---
  // Lets the user browse for the picture folder and scans the one chosen into the list.
  void lbl_Folder_MouseUp();
  // Empties the list and the folder text.
  void lbl_Clear_MouseUp();
  // A click on an entry of List_1: the thumbnail and size of the selected picture.
  void List_1_Click();

  // The dialog's own scan list: entries 0 to Dlg_Count - 1 are valid.
  std::vector<std::string> Dlg_List;
  int16_t Dlg_Count = 0;

 private:
  void load_frame();
  void load_list_and_kinds();
  void load_choices();
  void load_interval();
  // The zooms between the pointer's place at load (Cur_X, Cur_Y) and the window.
  void Anime_Open();
  void Anime_Close();
  void fill_list_from_catalogue();
  void show_list_count();
  void run_push_action(ControlId button);
  void choose_color();
  void ok();
  void cancel();
  void unload();
  void open_link();
  // Loads the thumbnail of the picture at `path` into Pic_F, Pic_K and the size caption.
  void load_thumbnail(const std::string& path);

  // The folder box's text and the swatch's colour, shown and kept here.
  void show_folder(const std::string& path);
  void show_swatch(int32_t colorref);

  Settings& settings_;
  DialogHost& host_;
  // What the folder box, the swatch and the bar show, kept here as they are
  // changed: never read back from the window's controls.
  std::string folder_text_;
  int32_t swatch_color_ = colorref_from_pixel(kSwatchDesignColor);
  int interval_ = kIntervalMin;  // the bar's design value
  Services services_;
  // The own size of the picture in Pic_F, which holds it fitted into the thumbnail box;
  // Pic_F's own size until a picture has loaded.
  std::optional<Size> pic_f_own_;
  // The thumbnail clicked last and not yet loaded; a thumbnail loads meanwhile.
  std::optional<std::string> wanted_thumbnail_;
  bool thumbnail_loading_ = false;
  bool unloaded_ = false;
};

}  // namespace tolvi
