// The phase loop and the five wave effects, drawn from Master into Display.
//
// The loop counters are the fields Loop_I and Loop_J, not locals: a change-over
// run inside a yield may rebuild the distance table, which leaves Loop_I at the
// new Pic_W + 1, and the frame then goes on from there. Every loop takes its
// bound and step once, when it starts; parameters, sizes and pictures are read
// afresh at each use.
#include <algorithm>
#include <cmath>

#include "platform/rounding.h"
#include "saver/saver_screen.h"

namespace tolvi {

namespace {

// The frames run through Phase 5, 10, ..., 1075 and then start again at 5.
constexpr int16_t kPhaseLast = 1074;
constexpr int16_t kPhaseStep = 5;
// How much of a picture read ahead is taken in after each frame: a 3840 x 2160 one
// over eight frames, at about a millisecond each.
constexpr std::size_t kAheadBytesPerFrame = std::size_t{4} << 20;
// How many cells of its distance table are made after each frame: a 3840 x 2160
// picture's over sixteen frames.
constexpr std::size_t kTableCellsPerFrame = std::size_t{1} << 19;

// Whether a piece reading [from, from + size) of the source meets [held_from, held_to),
// the part of it Master holds. One that does not copies nothing: the block effects
// pass it over, so that a picture far larger than the screen costs no more per frame
// than the counting of its blocks (their angles and offsets are worked out only for
// blocks that can reach the screen).
bool spans_meet(int32_t from, int32_t size, int held_from, int held_to) {
  return from < held_to && from + size > held_from;
}

}  // namespace

void Tolvi_A::Timer1_Timer() {
  host_.disable_timer1();
  do {
    run_frame();
  } while (Run_Flag);
}

void Tolvi_A::run_frame() {
  if (Phase > kPhaseLast) Phase = 0;
  Phase = static_cast<int16_t>(Phase + kPhaseStep);
  Draw_Wave(Effect_No);
  // The frame is out: some of its time left goes to the picture read ahead.
  loader_.advance_ahead(kAheadBytesPerFrame);
  prepare_table_ahead();
  host_.yield();
}

void Tolvi_A::Draw_Wave(int16_t effect) {
  FrameEnd end = FrameEnd::kDone;
  switch (effect) {
    case 1:
    case 2:
    case 3:
      end = draw_bands(effect);
      break;
    case 4:
      end = draw_blocks();
      break;
    case 5:
      end = draw_rings();
      break;
    default:
      break;
  }
  if (end != FrameEnd::kDone) return copies_.discard();
  present_display();
}

void Tolvi_A::copy_piece(int dx, int dy, int w, int h, int sx, int sy) {
  // Clipped to the whole pictures, as between surfaces of their whole sizes; what is
  // left of it lies in the parts held wherever it can reach the screen. The parts
  // lie inside the whole pictures, so the copy clipped to the parts (as the
  // recording clips it to Display and Master) is that same copy, cut to them.
  const PicturePart to = display_part();
  const PicturePart from = master_part();
  copies_.copy(Display, dx - to.held.left, dy - to.held.top, w, h, Master, sx - from.held.left,
               sy - from.held.top);
}

void Tolvi_A::finish_copies() {
  catch_up_display();
  copies_.flush(Display, Master, shown_part());
}

void Tolvi_A::present_display() {
  // Asked first: anything but this frame's copies that wrote Display since the
  // last present makes the whole of it new.
  const bool untouched = Display.stamp() == presented_stamp_;
  host_.frame_copies_begin();
  if (untouched && present_lent()) return;
  catch_up_display();
  // A key or button that comes while a large frame is made ends the show
  // without waiting for the rest of it: the frame is left unshown and the
  // input taken at once.
  const FrameCopies::StopAsk input_waiting = [this] { return host_.input_waiting(); };
  PixelRect changed = copies_.flush(Display, Master, shown_part(), &input_waiting);
  if (copies_.stopped()) {
    host_.yield();
    // The show goes on (that input did not end it): the frame is made whole
    // after all, unless what ran meanwhile made or dropped its copies.
    if (!Run_Flag || copies_.empty()) return copies_.discard();
    changed = copies_.flush(Display, Master, shown_part());
  }
  if (!untouched) changed = {0, 0, Display.width(), Display.height()};
  if (changed.empty()) changed = {};
  host_.present_rows(Display, changed.top, changed.bottom);
  presented_stamp_ = Display.stamp();
}

bool Tolvi_A::present_lent() {
  LentFrame frame;
  if (!host_.lend_frame(Display, frame)) return false;
  const std::optional<PixelRect> changed = copies_.flush(frame, Display, Master, shown_part());
  if (!changed) return false;
  display_behind_ = true;
  const PixelRect rows = changed->empty() ? PixelRect{} : *changed;
  host_.present_lent(Display, rows.top, rows.bottom);
  return true;
}

void Tolvi_A::catch_up_display() {
  if (!display_behind_) return;
  display_behind_ = false;
  host_.catch_up(Display);
  presented_stamp_ = Display.stamp();
}

// Effects 1 to 3: a band per row (1, 3) or column (2), each overlapping the next.
Tolvi_A::FrameEnd Tolvi_A::draw_bands(int16_t effect) {
  const int32_t bound = effect == 2 ? Pic_W : Pic_H;
  for (Loop_I = 1; Loop_I <= bound; Loop_I += 1) {
    Wave_Arg = Loop_I * Wave_Freq + Phase;
    Wave_Ofs = angles_.sin(Wave_Arg, Deg_Rad) * Wave_Amp;
    const int32_t ofs = round_half_even(Wave_Ofs);
    if (effect == 1) copy_piece(ofs, Loop_I, Pic_W, 2, 0, Loop_I);
    if (effect == 2) copy_piece(Loop_I, ofs, 2, Pic_H, Loop_I, 0);
    if (effect == 3) copy_piece(ofs, round_half_even(Loop_I + Wave_Ofs), Pic_W, 4, 0, Loop_I);
    host_.yield();
    if (!Run_Flag) return FrameEnd::kStopped;
  }
  return FrameEnd::kDone;
}

// Effect 4: square blocks, moved down by their column's sine and sideways by their row's cosine.
Tolvi_A::FrameEnd Tolvi_A::draw_blocks() {
  const int32_t bound = Pic_W;
  const int32_t step = Block_Size;
  if (step < 1) return FrameEnd::kDone;  // a step that would never reach the bound
  // The blocks' columns start at 1, step by step, in the whole picture.
  copies_.read_in_block_columns(1 - master_part().held.left, step, step);
  for (Loop_I = 1; Loop_I <= bound; Loop_I += step) {
    Wave_Arg = Loop_I * Wave_Freq + Phase;
    Wave_Ofs = angles_.sin(Wave_Arg, Deg_Rad) * Wave_Amp;
    const int32_t inner_bound = Pic_H;
    const int32_t inner_step = Block_Size;
    if (inner_step < 1) return FrameEnd::kDone;
    draw_block_column(inner_bound, inner_step);
    host_.yield();
    if (!Run_Flag) return FrameEnd::kStopped;
  }
  return FrameEnd::kDone;
}

// The inner loop of effect 4 for column Loop_I: Loop_J = 1 ... inner_bound by
// inner_step, each block's copy recorded, the fields left as the loop leaves them.
void Tolvi_A::draw_block_column(int32_t inner_bound, int32_t inner_step) {
  const int32_t count = inner_bound >= 1 ? (inner_bound - 1) / inner_step + 1 : 0;
  Loop_J = 1 + count * inner_step;
  const PicturePart from = master_part();
  const PicturePart to = display_part();
  const PictureRect held = from.held;
  const int32_t size = Block_Size;
  if (count == 0 || !spans_meet(Loop_I, size, held.left, held.right)) return;
  const RowShifts& rows = row_shifts(inner_step, count);
  const int32_t sx = Loop_I - from.held.left;
  const int32_t dx = Loop_I - to.held.left;
  const double down = Wave_Ofs;
  column_blocks_.resize(static_cast<std::size_t>(count));
  FrameCopies::BlockCopy* out = column_blocks_.data();
  int32_t last = -1;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = 1 + k * inner_step;
    if (!spans_meet(j, size, held.top, held.bottom)) continue;
    *out++ = {dx + rows.shifts[k], round_half_even(j + down) - to.held.top, sx, j - from.held.top};
    last = k;
  }
  column_blocks_.resize(static_cast<std::size_t>(out - column_blocks_.data()));
  if (last >= 0) {
    Wave_Arg2 = rows.args[last];
    Wave_Ofs2 = rows.shifts[last];
  }
  copies_.copy_blocks(Display, column_blocks_, size, size, Master);
}

// Wave_Arg2 and Wave_Ofs2 of the first `count` rows of blocks: the same in every
// column of a frame, so worked out again only when a parameter changed.
const Tolvi_A::RowShifts& Tolvi_A::row_shifts(int32_t step, int32_t count) {
  RowShifts& rows = row_shifts_;
  if (rows.freq == Wave_Freq && rows.amp == Wave_Amp && rows.phase == Phase &&
      rows.deg_rad == Deg_Rad && rows.step == step && rows.count >= count)
    return rows;
  rows.freq = Wave_Freq;
  rows.amp = Wave_Amp;
  rows.phase = Phase;
  rows.deg_rad = Deg_Rad;
  rows.step = step;
  rows.count = count;
  rows.args.resize(static_cast<std::size_t>(count));
  rows.shifts.resize(static_cast<std::size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    const int32_t arg = (1 + k * step) * Wave_Freq + Phase;
    rows.args[k] = arg;
    rows.shifts[k] = round_half_even(angles_.cos(arg, Deg_Rad) * Wave_Amp);
  }
  return rows;
}

// Effect 5: blocks one pixel larger than the step, moved along the diagonal by the
// cosine of their distance from the centre.
Tolvi_A::FrameEnd Tolvi_A::draw_rings() {
  const int32_t bound = Pic_W;
  const int32_t step = Block_Size;
  if (step < 1) return FrameEnd::kDone;
  copies_.read_in_block_columns(1 - master_part().held.left, step, step + 1);
  for (Loop_I = 1; Loop_I <= bound; Loop_I += step) {
    const int32_t inner_bound = Pic_H;
    const int32_t inner_step = Block_Size;
    if (inner_step < 1) return FrameEnd::kDone;
    if (!draw_ring_column(inner_bound, inner_step)) return FrameEnd::kFailed;
    host_.yield();
    if (!Run_Flag) return FrameEnd::kStopped;
  }
  return FrameEnd::kDone;
}

// The inner loop of effect 5 for column Loop_I; false when it reaches a cell
// outside Dist_Table (possible only after a rebuild inside a yield), its copies
// then left unrecorded, as the frame is dropped.
bool Tolvi_A::draw_ring_column(int32_t inner_bound, int32_t inner_step) {
  const PicturePart from = master_part();
  const PicturePart to = display_part();
  const PictureRect held = from.held;
  const int32_t size = Block_Size + 1;
  const bool column_held = spans_meet(Loop_I, size, held.left, held.right);
  const int32_t column = Loop_I;
  const int32_t sx = column - from.held.left;
  const int32_t phase = Phase, freq = Wave_Freq, amp = Wave_Amp;
  const double deg_rad = Deg_Rad;
  const std::vector<double>& shifts = ring_shifts();
  const auto known = static_cast<int32_t>(shifts.size());
  // The column's cells in Dist_Table, where it holds them.
  const PictureRect& window = dist_window_;
  const bool in_window = column >= window.left && column < window.right;
  const std::ptrdiff_t cells =
      static_cast<std::ptrdiff_t>(column - window.left) * window.height() - window.top;
  int32_t arg = Wave_Arg;
  double ofs = Wave_Ofs;
  const int32_t count = inner_bound >= 1 ? (inner_bound - 1) / inner_step + 1 : 0;
  column_blocks_.resize(static_cast<std::size_t>(count));
  FrameCopies::BlockCopy* out = column_blocks_.data();
  bool remembered = false;
  int32_t* const kept =
      column_held ? ring_cells(column, inner_bound, inner_step, size, held, remembered) : nullptr;
  int32_t j = 1;
  bool failed = false;
  for (int32_t k = 0; j <= inner_bound; j += inner_step, ++k) {
    if (column > dist_columns_ || j > dist_rows_) {
      failed = true;
      break;
    }
    if (!column_held || !spans_meet(j, size, held.top, held.bottom)) continue;
    int32_t distance = 0;
    if (remembered) {
      distance = kept[k];
    } else {
      distance = in_window && j >= window.top && j < window.bottom
                     ? Dist_Table[static_cast<std::size_t>(cells + j)]
                     : dist_at(column, j);
      if (kept != nullptr) kept[k] = distance;
    }
    arg = phase + distance * freq;
    ofs = distance >= 0 && distance < known ? shifts[static_cast<std::size_t>(distance)]
                                            : angles_.cos(arg, deg_rad) * amp;
    *out++ = {round_half_even(column + ofs) - to.held.left, round_half_even(j + ofs) - to.held.top,
              sx, j - from.held.top};
  }
  column_blocks_.resize(static_cast<std::size_t>(out - column_blocks_.data()));
  Loop_J = j;
  Wave_Arg = arg;
  Wave_Ofs = ofs;
  if (failed) return false;
  if (kept != nullptr)
    ring_cells_.known[static_cast<std::size_t>((column - 1) / inner_step)] = true;
  copies_.copy_blocks(Display, column_blocks_, size, size, Master);
  return true;
}

// Wave_Ofs of effect 5 by table value, for every distance a cell of the table
// can have: the same in every column of a frame, so worked out again only when
// a parameter or the table's size changed.
const std::vector<double>& Tolvi_A::ring_shifts() {
  RingShifts& rings = ring_shifts_;
  const int32_t reach =
      round_half_even(std::hypot(dist_columns_ / 2.0, dist_rows_ / 2.0)) + 2;  // past every cell
  if (rings.freq == Wave_Freq && rings.amp == Wave_Amp && rings.phase == Phase &&
      rings.deg_rad == Deg_Rad && rings.reach == reach)
    return rings.by_distance;
  rings.freq = Wave_Freq;
  rings.amp = Wave_Amp;
  rings.phase = Phase;
  rings.deg_rad = Deg_Rad;
  rings.reach = reach;
  rings.by_distance.resize(static_cast<std::size_t>(std::max(reach, 0)));
  for (int32_t d = 0; d < reach; ++d)
    rings.by_distance[d] = angles_.cos(Phase + d * Wave_Freq, Deg_Rad) * Wave_Amp;
  return rings.by_distance;
}

int32_t* Tolvi_A::ring_cells(int32_t column, int32_t bound, int32_t step, int32_t size,
                             const PictureRect& held, bool& known) {
  known = false;
  if (bound < 1 || step < 1 || column < 1 || (column - 1) % step != 0) return nullptr;
  RingCells& rings = ring_cells_;
  if (rings.table != dist_tables_made_ || rings.bound != bound || rings.step != step ||
      rings.size != size || rings.held != held) {
    rings.table = dist_tables_made_;
    rings.bound = bound;
    rings.step = step;
    rings.size = size;
    rings.held = held;
    rings.count = static_cast<std::size_t>((bound - 1) / step + 1);
    rings.known.clear();
  }
  const auto k = static_cast<std::size_t>((column - 1) / step);
  if (k >= rings.known.size()) {
    rings.known.resize(k + 1, false);
    rings.cells.resize((k + 1) * rings.count);
  }
  known = rings.known[k];
  return rings.cells.data() + k * rings.count;
}

void Tolvi_A::Make_Dist_Table() {
  ++dist_tables_made_;
  const PicturePart part = master_part();
  Pic_W = part.whole.width;
  Pic_H = part.whole.height;
  dist_columns_ = Pic_W;
  dist_rows_ = Pic_H;
  // The cells of the part held (a cell's column and row are its pixel's x and y).
  dist_window_ = distance_window(part);
  Dist_Table = {};
  // Made ahead while the picture before was on show, or now.
  if (!table_ahead_.take(part.whole, dist_window_, Dist_Table)) {
    add_distance_columns(Dist_Table, part.whole, dist_window_, dist_window_.left,
                         dist_window_.right);
  }
  // As after loops over every column and row of the table.
  if (Pic_W >= 1) Loop_J = std::max(Pic_H, 0) + 1;
  Loop_I = std::max(Pic_W, 0) + 1;
}

int32_t Tolvi_A::Distance(double x1, double y1, double x2, double y2) {
  return rounded_distance(x1, y1, x2, y2);
}

void Tolvi_A::prepare_table_ahead() {
  const std::optional<PicturePart> next = loader_.ahead_part();
  // The change-over rebuilds the table only for a picture of another size (show_master).
  if (!next || next->whole == display_part().whole) return;
  table_ahead_.aim(next->whole, distance_window(*next));
  table_ahead_.advance(kTableCellsPerFrame);
}

}  // namespace tolvi
