#include "saver/saver_screen.h"

#include <new>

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
  // Input still ends the saver while a load waits; the ticks that come meanwhile are
  // dropped (Timer2_Timer).
  loader_.set_wait([this] { host_.yield(); });
}

void Tolvi_A::Load() {
  if (PixelStorage* storage = host_.display_storage()) Display.set_storage(*storage);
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

PixelRect Tolvi_A::shown_part() const {
  if (Scr_W <= 0 || Scr_H <= 0) return {0, 0, Display.width(), Display.height()};
  return {-display_left, -display_top, Scr_W - display_left, Scr_H - display_top};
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
    if (index >= 1 && index < static_cast<int>(files.size())) {
      picture_staged_ = stage_file(files[index]);
    }
  }
  if (Img_Pos == settings_.File_Count) {
    Make_Order(settings_, random_);
    Img_Pos = 0;
  }
  if (resize_pending_) {
    // The screen changed while the picture loaded: staged again for the new size; the
    // callers show Master afterwards.
    resize_pending_ = false;
    Scr_W = host_.screen_width();
    Scr_H = host_.screen_height();
    restage();
  }
}

bool Tolvi_A::stage_file(const std::string& path) {
  loading_ = true;
  std::optional<Size> target;
  try {
    target = load_staged(loader_, path, settings_.Size_Mode, {Scr_W, Scr_H}, Pic_Orgn, Master);
  } catch (const std::bad_alloc&) {
    // No room for this picture (at its own size, say): a failed load like any other,
    // and what it took so far is given back. Master is still whole: a resize keeps
    // the old image until the new one is had.
    Pic_Orgn.resize(0, 0);
  }
  loading_ = false;
  if (!target) return false;
  staged_path_ = path;
  Tgt_W = target->width;
  Tgt_H = target->height;
  return true;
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
