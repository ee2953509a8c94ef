#include "saver/saver_screen.h"

#include "saver/staging.h"
#include "startup/play_order.h"

namespace tolvi {

namespace {

// Master's and Display's size in the window layout, before anything is staged.
constexpr int kLayoutSurfaceSize = 45;
// The system window colour, behind whatever a picture leaves transparent.
constexpr Pixel kSystemWindowColor = rgb(255, 255, 255);

// Half of a difference, rounded down: an odd difference puts the extra pixel
// right of or below the picture.
int32_t half_floor(int32_t difference) {
  return difference >= 0 ? difference / 2 : -((1 - difference) / 2);
}

}  // namespace

Tolvi_A::Tolvi_A(Settings& settings, SaverHost& host, PictureLoader& loader, Random& random,
                 bool s_mode)
    : Display(kLayoutSurfaceSize, kLayoutSurfaceSize),
      Master(kLayoutSurfaceSize, kLayoutSurfaceSize),
      settings_(settings),
      host_(host),
      loader_(loader),
      random_(random),
      s_mode_(s_mode) {
  Pic_Orgn.set_background(kSystemWindowColor);
}

void Tolvi_A::Load() {
  Scr_W = host_.screen_width();
  Scr_H = host_.screen_height();
  const Pixel back = pixel_from_colorref(settings_.Back_Color);
  host_.set_window_background(back);
  Display.set_background(back);
  Master.set_background(back);
  display_left = 0;
  display_top = 0;
  host_.place_display(0, 0, Display.width(), Display.height());
  if (settings_.File_Count != 0) {
    Img_Pos = 0;
    Load_Image();
  } else {
    capture_desktop();
  }
  Shafll_SEQ();
  Next_Effect();
  Deg_Rad = kDegRad;
  Phase = 0;
  Sec_Count = 0;
  Make_Dist_Table();
  Run_Flag = true;
  Display.resize(Master.width(), Master.height());
  centre_display();
  host_.enable_timers();
  host_.show_window();
}

void Tolvi_A::capture_desktop() {
  const Size target = snapshot_size(settings_.Size_Mode, {Scr_W, Scr_H});
  Tgt_W = target.width;
  Tgt_H = target.height;
  Master.resize(Tgt_W, Tgt_H);
  Surface desktop;
  if (!host_.capture_desktop(desktop)) return;
  stretch_copy(Master, 0, 0, Tgt_W, Tgt_H, desktop, 0, 0, Scr_W, Scr_H);
}

void Tolvi_A::centre_display() {
  display_left = half_floor(Scr_W - Display.width());
  display_top = half_floor(Scr_H - Display.height());
  host_.place_display(display_left, display_top, Display.width(), Display.height());
}

void Tolvi_A::Load_Image() {
  Img_Pos = static_cast<int16_t>(Img_Pos + 1);
  fill_rect(Master, 0, 0, Master.width(), Master.height(),
            pixel_from_colorref(settings_.Back_Color));
  const auto& order = settings_.Play_Order;
  const auto& files = settings_.File_List;
  picture_staged_ = false;
  if (Img_Pos >= 1 && Img_Pos < static_cast<int>(order.size())) {
    const int index = order[Img_Pos];
    if (index >= 1 && index < static_cast<int>(files.size()) &&
        loader_.load(files[index], Pic_Orgn)) {
      picture_staged_ = true;
      const Size target = stage_picture(settings_.Size_Mode, {Scr_W, Scr_H}, Pic_Orgn, Master);
      Tgt_W = target.width;
      Tgt_H = target.height;
    }
  }
  if (Img_Pos == settings_.File_Count) {
    Make_Order(settings_, random_);
    Img_Pos = 0;
  }
}

void Tolvi_A::KeyDown() {
  Run_Flag = false;
  Unload();
  host_.end_process();
}

void Tolvi_A::MouseDown() {
  Run_Flag = false;
  Unload();
  host_.end_process();
}

void Tolvi_A::Unload() {
  if (s_mode_) settings_.Cursor_Count = host_.show_cursor(settings_.Cursor_Count);
  host_.end_process();
}

}  // namespace tolvi
