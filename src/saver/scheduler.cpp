// The effect order, each effect's random parameters and the change-over.
#include <algorithm>
#include <cmath>

#include "saver/saver_screen.h"
#include "saver/staging.h"
#include "startup/play_order.h"

namespace tolvi {

namespace {

constexpr int kEffectCount = 5;

// A parameter drawn as base + floor(u * span).
struct Range {
  int32_t base;
  int32_t span;
};

struct EffectRanges {
  Range freq;
  Range amp;
  Range block;  // span 0: not drawn
};

constexpr EffectRanges kRanges[kEffectCount] = {
    {{1, 15}, {5, 96}, {0, 0}},   // 1: horizontal bands
    {{1, 15}, {5, 96}, {0, 0}},   // 2: vertical bands
    {{1, 15}, {5, 16}, {0, 0}},   // 3: bands right and down
    {{1, 3}, {5, 26}, {10, 6}},   // 4: blocks
    {{1, 4}, {5, 11}, {10, 17}},  // 5: rings
};

int32_t draw(Random& random, Range range) {
  // Single precision, like the shuffle's draws; u * span can round up to span itself.
  const float u = random.Rnd();
  const auto offset = static_cast<int32_t>(std::floor(u * static_cast<float>(range.span)));
  return range.base + std::min(offset, range.span - 1);
}

}  // namespace

int Tolvi_A::largest_displacement() {
  // Every piece moves by a rounded amplitude times a sine or cosine, at most the amplitude.
  int32_t largest = 0;
  for (const EffectRanges& ranges : kRanges) {
    largest = std::max(largest, ranges.amp.base + ranges.amp.span - 1);
  }
  return largest;
}

void Tolvi_A::Shafll_SEQ() {
  Effect_Pos = 0;
  shuffle(random_, kEffectCount, Effect_Order.data());
}

void Tolvi_A::Next_Effect() {
  Effect_Pos = static_cast<int16_t>(Effect_Pos + 1);
  if (Effect_Pos < 1 || Effect_Pos > kEffectCount) return;  // no such position: the call ends
  Effect_No = Effect_Order[Effect_Pos];
  random_.Randomize();
  draw_parameters();
  if (Effect_Pos == kEffectCount) Shafll_SEQ();
}

void Tolvi_A::draw_parameters() {
  if (Effect_No < 1 || Effect_No > kEffectCount) return;
  const EffectRanges& ranges = kRanges[Effect_No - 1];
  Wave_Freq = draw(random_, ranges.freq);
  Wave_Amp = draw(random_, ranges.amp);
  if (ranges.block.span > 0) Block_Size = draw(random_, ranges.block);
}

void Tolvi_A::Timer2_Timer() {
  // A change-over yields while it loads and stages its picture: ticks that come meanwhile
  // are dropped, so the new picture still gets its whole interval and no change-over
  // nests in another.
  if (staging_) return;
  Sec_Count = static_cast<int16_t>(Sec_Count + 1);
  if (Sec_Count < settings_.Interval_Sec) return;
  Sec_Count = 0;
  staging_ = true;
  if (settings_.File_Count != 0) Load_Image();
  Next_Effect();
  host_.yield();  // the picture is staged: input goes first, then it is put up
  show_master();
  end_staging();
}

void Tolvi_A::end_staging() {
  staging_ = false;
  // The screen changed size after its picture was staged: staged again now.
  if (resize_pending_) Screen_Resized();
  // The next picture decodes while this one is on show.
  read_ahead();
}

void Tolvi_A::show_master() {
  // The sizes compared are the whole pictures', of which Display and Master hold parts.
  const Size whole = master_part().whole;
  if (display_part().whole != whole) {
    Make_Dist_Table();
    host_.yield();  // that took a while: input goes first
  }
  size_display_to_master();
  copy_piece(0, 0, whole.width, whole.height, 0, 0);
  present_display();
  Phase = 0;
}

void Tolvi_A::Screen_Resized() {
  // While a picture is staged the new size waits until it is in (Load_Image, end_staging).
  if (staging_) {
    resize_pending_ = true;
    return;
  }
  resize_pending_ = false;
  const int32_t width = host_.screen_width();
  const int32_t height = host_.screen_height();
  if (width == Scr_W && height == Scr_H) return;
  Scr_W = width;
  Scr_H = height;
  staging_ = true;
  restage();
  show_master();
  end_staging();
}

void Tolvi_A::restage() {
  if (settings_.File_Count == 0) {
    capture_desktop();
    return;
  }
  // Only the part of the picture the old screen could show was kept (fitted to the old
  // size in every mode but 2): the file gives it afresh.
  if (picture_staged_) picture_staged_ = stage_file(staged_path_);
  if (!picture_staged_) paint_master();
}

}  // namespace tolvi
