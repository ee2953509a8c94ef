// The folder choice, Clear and the thumbnail of the selected picture.
#include "settings_dialog/folder_choice.h"

#include "platform/rounding.h"
#include "settings_dialog/folder_scan.h"
#include "settings_dialog/settings_dialog.h"
#include "settings_dialog/thumbnail.h"
#include "startup/catalogue.h"

namespace tolvi {
namespace {

// A scan's count, yields and message boxes go to the dialog.
class DialogScanProgress : public ScanProgress {
 public:
  explicit DialogScanProgress(DialogHost& host) : host_(host) {}
  void show_count(int16_t count) override {
    host_.set_text(ControlId::lbl_Kei, std::to_string(count));
  }
  void yield() override { host_.yield(); }
  void report_error(const std::string& text) override { host_.message_box(text); }

 private:
  DialogHost& host_;
};

}  // namespace

void Tolvi_P::lbl_Folder_MouseUp() {
  host_.set_pointer(PointerShape::kHourglass);
  const std::string path = host_.choose_folder(kFolderBrowserTitle);
  // A cancelled browser leaves the folder, the list and the count as they were.
  if (path.empty()) {
    host_.set_pointer(PointerShape::kDefault);
    return;
  }
  show_folder(path);
  Dlg_Count = 0;
  DialogScanProgress progress(host_);
  for (const int16_t attribute : kPassAttributes) {
    for (int kind = 0; kind < 4; ++kind) {
      if (settings_.Kind_On[kind] != 1) continue;
      const std::string pattern = kind_pattern(path, kind, services_.files.path_convention());
      Scan_Folder(pattern, attribute, {Dlg_List, Dlg_Count}, services_.files, progress);
    }
  }
  host_.list_clear();
  for (int i = 0; i < Dlg_Count; ++i) host_.list_add(listed_name(Dlg_List[i], services_.files));
  show_list_count();
  host_.set_pointer(PointerShape::kDefault);
}

void Tolvi_P::lbl_Clear_MouseUp() {
  host_.list_clear();
  show_folder("");
}

void Tolvi_P::List_1_Click() {
  const std::optional<std::string> entry = host_.list_selected();
  if (!entry) return;
  wanted_thumbnail_ = folder_text_ + services_.files.path_convention().separator + *entry;
  // The dialog stays live while a picture loads (the loader yields): a click meanwhile
  // makes the load under way give up, and the loop below takes the newest.
  if (thumbnail_loading_) return;
  thumbnail_loading_ = true;
  host_.set_pointer(PointerShape::kHourglass);
  host_.set_visible(ControlId::Pic_K, false);
  while (wanted_thumbnail_ && !unloaded_) {
    const std::string path = *wanted_thumbnail_;
    wanted_thumbnail_.reset();
    load_thumbnail(path);
  }
  thumbnail_loading_ = false;
  if (unloaded_) return;  // closed meanwhile: nothing left to show it on
  host_.set_visible(ControlId::Pic_K, true);
  host_.set_pointer(PointerShape::kDefault);
}

void Tolvi_P::load_thumbnail(const std::string& path) {
  // Pic_F holds the picture already fitted into the thumbnail box, its own size beside
  // it; fitting the fitted picture again into the square box changes nothing.
  Surface& picture = host_.surface(ControlId::Pic_F);
  if (!pic_f_own_) pic_f_own_ = Size{picture.width(), picture.height()};
  // On failure Pic_F keeps its picture and its size.
  services_.pictures.load_fitted(path, {kThumbnailBox, kThumbnailBox}, picture, *pic_f_own_);
  if (wanted_thumbnail_ || unloaded_) return;  // given up for a newer click, or closed
  host_.set_text(ControlId::lbl_PreSize, size_caption(pic_f_own_->width, pic_f_own_->height));
  const ThumbnailFit fit = fit_thumbnail(picture.width(), picture.height());
  host_.move_control(ControlId::Pic_K, kThumbnailLeft, kThumbnailTop, round_half_even(fit.width),
                     round_half_even(fit.height));
  draw_thumbnail(picture, host_.surface(ControlId::Pic_K));
  host_.refresh(ControlId::Pic_K);
}

}  // namespace tolvi
