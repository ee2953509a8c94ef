/*
 * Turns control events into changes of the shared Settings and into requests to the DialogHost,
 * which does the showing. Form_Load fills the form from settings_ and zooms last, since the zoom
 * needs the placed window and the stored pointer position. Order, size and kinds are written to
 * settings_ as they are chosen, while colour and interval wait in members until ok() hands them to
 * Save_Settings. OK, cancel and the close box all go through unload(), which plays the closing
 * zoom before the host unloads.
 */
#include "settings_dialog/settings_dialog.h"

#include "settings_dialog/skin.h"
#include "startup/catalogue.h"
#include "startup/settings_file.h"

namespace tolvi {

namespace {

constexpr ControlId kPanels[4] = {ControlId::Pic_C, ControlId::Pic_1_0, ControlId::Pic_1_1,
                                  ControlId::Pic_1_2};
constexpr int kEdgeType = kEdgeRaised;  // 5
constexpr int32_t kMaxColor = 0x00FFFFFF;

// The controls that show the dialog's own pointer (lbl_OK carries it already).
constexpr ControlId kPointerControls[] = {
    ControlId::lbl_OK,     ControlId::lbl_Rdm_Seq_0, ControlId::lbl_Rdm_Seq_1,
    ControlId::lbl_Size_0, ControlId::lbl_Size_1,    ControlId::lbl_Size_2,
    ControlId::lbl_Size_3, ControlId::lbl_Can,       ControlId::List_1,
    ControlId::lbl_Folder, ControlId::lbl_Color_B,   ControlId::HS,
    ControlId::lbl_Kind_0, ControlId::lbl_Kind_1,    ControlId::lbl_Kind_2,
    ControlId::lbl_Kind_3, ControlId::lbl_Clear};

ScreenRect point_rect(const Settings& s) {
  return {s.Cur_X, s.Cur_Y, s.Cur_X, s.Cur_Y};
}

}  // namespace

Tolvi_P::Tolvi_P(Settings& settings, DialogHost& host, const Services& services)
    : settings_(settings), host_(host), services_(services) {
  // A thumbnail that loads slowly leaves the dialog live (List_1_Click).
  services_.pictures.set_wait([this] { host_.yield(); });
  // True once a newer thumbnail is wanted or the dialog has unloaded, when the picture being
  // loaded is no longer needed. Both callbacks hold `this`.
  services_.pictures.set_give_up([this] { return wanted_thumbnail_.has_value() || unloaded_; });
}

void Tolvi_P::Form_Load() {
  load_frame();
  load_list_and_kinds();
  for (ControlId button : kPushButtons) host_.show_state(button, StatePicture::Img_Off);
  load_choices();
  Draw_Edge(host_.surface(ControlId::Pic_K), kEdgeType);
  host_.refresh(ControlId::Pic_K);
  load_interval();
  for (ControlId c : kPointerControls) host_.use_dialog_pointer(c);
  // Stored before Anime_Open, which zooms from this point; Anime_Close later zooms back to the
  // same one. Without a pointer position both zooms use (0, 0).
  const std::optional<ScreenPoint> pointer = host_.cursor_pos();
  settings_.Cur_X = pointer ? static_cast<int16_t>(pointer->x) : 0;
  settings_.Cur_Y = pointer ? static_cast<int16_t>(pointer->y) : 0;
  Anime_Open();
  host_.set_pointer(PointerShape::kDefault);
}

void Tolvi_P::Form_Unload() {
  Anime_Close();
}

void Tolvi_P::Anime_Open() {
  host_.animate_rects(point_rect(settings_), host_.window_rect());
}

void Tolvi_P::Anime_Close() {
  host_.animate_rects(host_.window_rect(), point_rect(settings_));
}

// The window's size and place, the list's sideways extent, the textured panels.
void Tolvi_P::load_frame() {
  host_.place_window(control(ControlId::Pic_C).width, control(ControlId::Pic_C).height);
  host_.list_set_horizontal_extent(control(ControlId::List_1).width + kListExtraExtent);
  for (ControlId panel : kPanels) {
    const Control& c = control(panel);
    Tile_Back(host_.surface(panel), host_.texture(), c.width, c.height);
    host_.refresh(panel);
  }
}

// The folder, the list and its count, the emptied size caption, the kind buttons.
void Tolvi_P::load_list_and_kinds() {
  show_folder(settings_.Img_Dir);
  host_.list_clear();
  fill_list_from_catalogue();
  if (settings_.File_Count != 0) show_list_count();
  host_.set_text(ControlId::lbl_PreSize, "");
  for (int16_t i = 0; i < 4; ++i) {
    host_.show_state(kKindButtons[i],
                     settings_.Kind_On[i] == 1 ? StatePicture::Img_On_Y : StatePicture::Img_Off);
  }
}

// The order, the size and the swatch.
void Tolvi_P::load_choices() {
  Set_Order(settings_.Order_Mode);
  Set_Size(settings_.Size_Mode);
  // The swatch refuses what is not a colour, and stays white.
  if (settings_.Back_Color >= 0 && settings_.Back_Color <= kMaxColor) {
    // A refused value such as -1 leaves swatch_color_ white as well, and white is then what ok()
    // saves unless a colour is picked.
    show_swatch(settings_.Back_Color);
  }
}

// The bar refuses a value outside its range and keeps the one it has; the seconds follow it.
void Tolvi_P::load_interval() {
  if (settings_.Interval_Sec >= kIntervalMin && settings_.Interval_Sec <= kIntervalMax) {
    host_.set_bar_value(settings_.Interval_Sec);
    interval_ = settings_.Interval_Sec;
  }
  // Called even when the value was refused: a stored 75 leaves interval_ at 10, and the label then
  // reads 10.
  HS_Change(interval_);
}

void Tolvi_P::show_folder(const std::string& path) {
  folder_text_ = path;
  host_.set_text(ControlId::Folder_Path, path);
}

void Tolvi_P::show_swatch(int32_t colorref) {
  swatch_color_ = colorref;
  host_.set_swatch(colorref);
}

void Tolvi_P::fill_list_from_catalogue() {
  // Catalogue entries count from 1: a File_Count of 3 reads File_List[1] to File_List[3].
  for (int n = 1; n <= settings_.File_Count; ++n) {
    host_.list_add(listed_name(settings_.File_List[n], services_.files));
  }
}

void Tolvi_P::show_list_count() {
  host_.set_text(ControlId::lbl_Kei, std::to_string(host_.list_count()));
}

void Tolvi_P::Set_Order(int16_t index) {
  if (index < 0 || index > 1) return;  // no such button: nothing changes
  host_.show_state(kOrderButtons[index], StatePicture::Img_On_Y);
  host_.show_state(kOrderButtons[1 - index], StatePicture::Img_Off);
  settings_.Order_Mode = index;
}

void Tolvi_P::Set_Size(int16_t index) {
  // Runs before the range check, so an index such as 7 switches off all four buttons while
  // Size_Mode keeps its value.
  for (int16_t i = 0; i < 4; ++i) {
    if (i != index) host_.show_state(kSizeButtons[i], StatePicture::Img_Off);
  }
  if (index < 0 || index > 3) return;  // no such button: the mode is kept
  host_.show_state(kSizeButtons[index], StatePicture::Img_On_Y);
  settings_.Size_Mode = index;
}

void Tolvi_P::Toggle_Kind(int16_t index) {
  if (index < 0 || index > 3) return;
  const bool was_on = settings_.Kind_On[index] != 0;
  host_.show_state(kKindButtons[index], was_on ? StatePicture::Img_Off : StatePicture::Img_On_Y);
  // Stored before Make_File_List runs, because that call gets the kinds through settings_.
  settings_.Kind_On[index] = was_on ? 0 : 1;

  settings_.Img_Dir = folder_text_;
  // With the folder missing, the kind stays switched, but the catalogue and the shown list are
  // left as they were.
  if (!Folder_Exists(settings_.Img_Dir, services_.files)) return;
  Make_File_List(settings_, settings_.Img_Dir, services_.files);
  host_.list_clear();
  if (settings_.File_Count == 0) return;
  fill_list_from_catalogue();
  show_list_count();
}

void Tolvi_P::HS_Change(int value) {
  interval_ = value;
  host_.set_text(ControlId::lbl_Sec, std::to_string(value));
}

void Tolvi_P::mouse_down(ControlId id) {
  const Control& c = control(id);
  switch (c.kind) {
    case ControlKind::kPushButton:
      // Shows the pressed picture and nothing more: the action waits for mouse_up, whereas the
      // choice and toggle buttons act at once.
      host_.show_state(id, StatePicture::Img_On_B);
      return;
    case ControlKind::kChoiceButton:
      if (id == ControlId::lbl_Rdm_Seq_0 || id == ControlId::lbl_Rdm_Seq_1) {
        Set_Order(static_cast<int16_t>(c.index));
      } else {
        Set_Size(static_cast<int16_t>(c.index));
      }
      return;
    case ControlKind::kToggleButton:
      Toggle_Kind(static_cast<int16_t>(c.index));
      return;
    case ControlKind::kLink:
      open_link();
      return;
    default:
      return;
  }
}

void Tolvi_P::mouse_up(ControlId id) {
  if (control(id).kind != ControlKind::kPushButton) return;
  // Released before the action runs, since the action may open a dialog or end the process with
  // the button still shown pressed.
  host_.show_state(id, StatePicture::Img_Off);
  run_push_action(id);
}

void Tolvi_P::run_push_action(ControlId button) {
  switch (button) {
    case ControlId::lbl_OK:
      ok();
      return;
    case ControlId::lbl_Can:
      cancel();
      return;
    case ControlId::lbl_Color_B:
      choose_color();
      return;
    case ControlId::lbl_Folder:
      lbl_Folder_MouseUp();
      return;
    case ControlId::lbl_Clear:
      lbl_Clear_MouseUp();
      return;
    default:
      return;
  }
}

void Tolvi_P::choose_color() {
  const std::optional<int32_t> picked = host_.choose_color(host_.system_colors());
  // No value means nothing was picked, and the swatch keeps its colour. A picked one stays out of
  // settings_ here.
  if (picked) show_swatch(*picked);
}

void Tolvi_P::ok() {
  settings_.Img_Dir = folder_text_;
  const IniFile file = ini_file(services_);
  // Colour and interval are passed separately because they live in members; order, size and kinds
  // already stand in settings_.
  const FileWriteResult saved =
      Save_Settings(settings_.Img_Dir, settings_, swatch_color_, interval_, file);
  // A save that failed is said so before the dialog ends, never passed off as done.
  if (!saved.ok) host_.message_box(file.path + ": " + saved.error);
  unload();
  host_.end_process();
}

void Tolvi_P::cancel() {
  unload();
  host_.end_process();
}

// Unlike cancel(), this does not end the process but returns to the caller. Choices already
// written to settings_ stay there in memory.
void Tolvi_P::close_box() {
  unload();
}

void Tolvi_P::unload() {
  // Set first so that a thumbnail still loading is given up: the give-up callback reads this flag.
  unloaded_ = true;
  // Must come before host_.unload(), as Anime_Close asks the host for the window's rectangle.
  Form_Unload();
  host_.unload();
}

void Tolvi_P::open_link() {
  host_.set_pointer(PointerShape::kHourglass);
  host_.open_link(control(ControlId::lbl_URL).caption);
  host_.set_pointer(PointerShape::kDefault);
}

}  // namespace tolvi
