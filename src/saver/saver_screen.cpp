#include "saver/saver_screen.h"

#include <cstdlib>
#include <new>

#include "saver/staging.h"
#include "startup/play_order.h"

namespace tolvi {

namespace {

// Master's and Display's size in the window layout, before anything is staged.
constexpr int kLayoutSurfaceSize = 45;
// The system window colour, behind whatever a picture leaves transparent.
constexpr Pixel kSystemWindowColor = rgb(255, 255, 255);

PicturePart whole_part(Size size) {
  return {size, {0, 0, size.width, size.height}};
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
      s_mode_(s_mode),
      master_part_(whole_part({kLayoutSurfaceSize, kLayoutSurfaceSize})),
      display_part_(master_part_) {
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
    // Shown in the background colour at once: input ends the saver while the first
    // picture loads, and the picture comes with the first frame once staged.
    host_.show_window();
    Img_Pos = 0;
    staging_ = true;
    Load_Image();
    host_.yield();
  } else {
    capture_desktop();  // before the window shows: the desktop as the user left it
    host_.show_window();
  }
  Shafll_SEQ();
  Next_Effect();
  Deg_Rad = kDegRad;
  Phase = 0;
  Sec_Count = 0;
  Make_Dist_Table();
  Run_Flag = true;
  size_display_to_master();
  host_.enable_timers();
  end_staging();
}

void Tolvi_A::size_display_to_master() {
  catch_up_display();  // the pixels a resize keeps
  display_part_ = master_part();
  Display.resize(Master.width(), Master.height());
  centre_display();
}

void Tolvi_A::capture_desktop() {
  const Size target = snapshot_size(settings_.Size_Mode, {Scr_W, Scr_H});
  Tgt_W = target.width;
  Tgt_H = target.height;
  Master.resize(Tgt_W, Tgt_H);
  master_part_ = whole_part(target);
  Surface desktop;
  if (!host_.capture_desktop(desktop)) return;
  stretch_copy(Master, 0, 0, Tgt_W, Tgt_H, desktop, 0, 0, Scr_W, Scr_H);
}

void Tolvi_A::centre_display() {
  const PicturePart part = display_part();
  display_left = centred_offset(Scr_W, part.whole.width);
  display_top = centred_offset(Scr_H, part.whole.height);
  host_.place_display(display_left + part.held.left, display_top + part.held.top, Display.width(),
                      Display.height());
}

PixelRect Tolvi_A::shown_part() const {
  if (Scr_W <= 0 || Scr_H <= 0) return {0, 0, Display.width(), Display.height()};
  const PictureRect held = display_part().held;
  const int left = display_left + held.left;
  const int top = display_top + held.top;
  return {-left, -top, Scr_W - left, Scr_H - top};
}

PictureView Tolvi_A::view() const {
  return {{Scr_W, Scr_H}, largest_displacement()};
}

PicturePart Tolvi_A::part_of(const Surface& surface, const PicturePart& part) {
  if (part.held.width() == surface.width() && part.held.height() == surface.height()) return part;
  return whole_part({surface.width(), surface.height()});
}

void Tolvi_A::Load_Image() {
  Img_Pos = static_cast<int16_t>(Img_Pos + 1);
  picture_staged_ = false;
  if (const std::string* path = file_at(Img_Pos)) picture_staged_ = stage_file(*path);
  // Nothing is drawn from Master while it stages, so only a picture that did not come
  // leaves it painted in the background colour, at its previous size.
  if (!picture_staged_) paint_master();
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

const std::string* Tolvi_A::file_at(int position) const {
  const auto& order = settings_.Play_Order;
  const auto& files = settings_.File_List;
  if (position < 1 || position >= static_cast<int>(order.size())) return nullptr;
  const int index = order[position];
  if (index < 1 || index >= static_cast<int>(files.size())) return nullptr;
  return &files[index];
}

void Tolvi_A::read_ahead() {
  if (settings_.File_Count == 0) return;
  // The picture the next Load_Image stages, for the screen as it is now.
  const std::string* path = file_at(Img_Pos + 1);
  if (!path) return;
  loader_.start_part(*path, staging_box(settings_.Size_Mode, {Scr_W, Scr_H}), view());
}

void Tolvi_A::paint_master() {
  fill_rect(Master, 0, 0, Master.width(), Master.height(),
            pixel_from_colorref(settings_.Back_Color));
}

bool Tolvi_A::stage_file(const std::string& path) {
  std::optional<Staged> staged;
  try {
    staged = load_staged(loader_, path, settings_.Size_Mode, view(), Pic_Orgn, Master);
  } catch (const std::bad_alloc&) {
    // No room for this picture: a failed load like any other, and what it took so far
    // is given back. Master is still whole: a resize keeps the old image until the new
    // one is had.
    Pic_Orgn.resize(0, 0);
  }
  if (!staged) return false;
  staged_path_ = path;
  master_part_ = staged->part;
  Tgt_W = staged->target.width;
  Tgt_H = staged->target.height;
  return true;
}

void Tolvi_A::KeyDown() {
  Run_Flag = false;
  Unload();
}

void Tolvi_A::MouseDown() {
  Run_Flag = false;
  Unload();
}

void Tolvi_A::Unload() {
  if (s_mode_) settings_.Cursor_Count = host_.show_cursor(settings_.Cursor_Count);
  host_.end_process();
  // The compiler cannot see through a virtual call that the host keeps its promise
  // never to return; should one break it, the process still ends here.
  std::abort();
}

}  // namespace tolvi
