// The saver screen: its fields, load sequence, change-over, phase loop and ending.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture_loader.h"
#include "platform/picture_view.h"
#include "platform/surface.h"
#include "saver/angle_memo.h"
#include "saver/distance_table.h"
#include "saver/frame_copies.h"
#include "saver/saver_host.h"
#include "startup/random.h"
#include "startup/settings.h"

namespace tolvi {

class Tolvi_A {
 public:
  // Degree-to-radian factor of the renderer (3.1456, not pi: every angle comes out a
  // little larger than its degrees).
  static constexpr double kDegRad = 3.1456 / 180;

  // `s_mode`: started with the S letter (the cursor was hidden and is shown again at the end).
  Tolvi_A(Settings& settings, SaverHost& host, PictureLoader& loader, Random& random, bool s_mode);

  // Event handlers, called by the back end.
  void Load();
  void Timer1_Timer();  // the phase loop; returns only once Run_Flag is false
  void Timer2_Timer();  // one-second tick: counts and performs the change-over
  // The screen took a new size (a host's window was resized): the picture on
  // show is staged afresh for it and shown as a change-over shows a picture.
  void Screen_Resized();
  void KeyDown();              // any key: ends the saver
  void MouseDown();            // any button, on the window or on Display: ends the saver
  [[noreturn]] void Unload();  // the cursor shown again for /s, then the process ended

  // Procedures of the window.
  // Advances Img_Pos and stages that picture into Master; a new play order after the last.
  void Load_Image();
  // Advances Effect_Pos, takes its effect and draws fresh random parameters.
  void Next_Effect();
  // Shuffles the five effect numbers into Effect_Order[1..5].
  void Shafll_SEQ();
  // Draws one frame of the effect into Display from Master at the current Phase.
  void Draw_Wave(int16_t effect);
  // Fills Dist_Table with each pixel's rounded distance from the picture's centre.
  void Make_Dist_Table();
  // The rounded distance of (x2, y2) from (x1, y1).
  static int32_t Distance(double x1, double y1, double x2, double y2);

  // One pass of the phase loop: advance Phase, draw a frame of Effect_No, yield.
  // Timer1_Timer repeats it while Run_Flag is true.
  void run_frame();
  // Dist_Table(column, row), both counted from 1; the caller keeps them in range.
  int32_t dist_at(int32_t column, int32_t row) const {
    const PictureRect& w = dist_window_;
    if (column < w.left || column >= w.right || row < w.top || row >= w.bottom) {
      return Distance(dist_columns_ / 2.0, dist_rows_ / 2.0, column, row);
    }
    return Dist_Table[static_cast<std::size_t>(column - w.left) * w.height() + (row - w.top)];
  }
  int32_t dist_columns() const { return dist_columns_; }
  // Every copy into Display is recorded and made just before Display is presented
  // (see FrameCopies); an unpresented frame drops them, and a whole copy supersedes
  // them. This makes the ones recorded so far at once, for whoever must read
  // Display in the middle of a frame.
  void finish_copies();
  // The part of Display on the screen, in Display's coordinates (all of it until
  // the load has measured the screen).
  PixelRect shown_part() const;
  // Step 12 of the load: Display takes Master's size (and its part of the picture,
  // below) and is centred on the screen.
  void size_display_to_master();
  // What of the staged picture Master and Display hold. A picture larger than the
  // screen is held only in part: the part shown, and round it as far as a frame's
  // pieces are ever displaced (largest_displacement), so that every pixel a frame can
  // put on the screen is there. The renderer works in the whole picture's
  // coordinates and copy_piece moves its copies into the parts. A surface whose size
  // is not its part's (set from outside) holds a whole picture.
  PicturePart master_part() const { return part_of(Master, master_part_); }
  PicturePart display_part() const { return part_of(Display, display_part_); }
  // How far any effect can displace a piece, in pixels: the largest amplitude drawn.
  static int largest_displacement();
  // The kernels the frame's copies are made with (the widest this processor runs,
  // unless told otherwise).
  void use_copy_kernels(const CopyKernels& kernels) { copies_.use_kernels(kernels); }
  // The threads that make them (see FrameCopies::use_workers).
  void use_copy_workers(int count) { copies_.use_workers(count); }

  // Surfaces. Master and Display hold the parts master_part() and display_part().
  Surface Display;
  Surface Master;
  Surface Pic_Orgn;
  int display_left = 0;  // Display's place in the window
  int display_top = 0;

  // Fields, all zero when the window is created.
  int32_t Scr_W = 0;
  int32_t Scr_H = 0;
  int32_t Tgt_W = 0;
  int32_t Tgt_H = 0;
  int16_t Img_Pos = 0;
  int16_t Sec_Count = 0;
  std::array<int16_t, 6> Effect_Order{};  // positions 1..5
  int16_t Effect_Pos = 0;
  int16_t Effect_No = 0;
  int32_t Wave_Amp = 0;
  int32_t Wave_Freq = 0;
  int32_t Block_Size = 0;
  double Deg_Rad = 0.0;
  int16_t Phase = 0;
  bool Run_Flag = false;
  int32_t Loop_I = 0;
  int32_t Loop_J = 0;
  int32_t Wave_Arg = 0;
  double Wave_Ofs = 0.0;
  int32_t Wave_Arg2 = 0;
  int32_t Wave_Ofs2 = 0;
  int32_t Pic_W = 0;
  int32_t Pic_H = 0;
  // (column 1..Pic_W, row 1..Pic_H), column by column, over the part of the picture
  // held (dist_at gives every cell); picture-sized, so kept
  // where the pictures are (huge pages: fewer faults to build it, less to free).
  DistanceCells Dist_Table;

 private:
  // How a frame's loops ended: all done (present), Run_Flag cleared, or a table
  // index outside Dist_Table (both unpresented).
  enum class FrameEnd { kDone, kStopped, kFailed };
  FrameEnd draw_bands(int16_t effect);
  FrameEnd draw_blocks();
  FrameEnd draw_rings();
  void draw_block_column(int32_t inner_bound, int32_t inner_step);
  bool draw_ring_column(int32_t inner_bound, int32_t inner_step);
  // Effect 4's Wave_Arg2 and Wave_Ofs2 for Loop_J = 1, 1 + step, ... (count of
  // them), for the parameters they were worked out with.
  struct RowShifts {
    int32_t freq = 0, amp = 0, phase = 0, step = 0, count = -1;
    double deg_rad = 0.0;
    std::vector<int32_t> args, shifts;
  };
  const RowShifts& row_shifts(int32_t step, int32_t count);
  // Effect 5's Wave_Ofs for table values 0 .. reach - 1.
  struct RingShifts {
    int32_t freq = 0, amp = 0, phase = 0, reach = -1;
    double deg_rad = 0.0;
    std::vector<double> by_distance;
  };
  const std::vector<double>& ring_shifts();
  // Effect 5's table value of each block of each column, kept while the table and
  // the blocks are unchanged: read from the picture-sized table, every block's value
  // would wait for memory, every frame.
  struct RingCells {
    uint64_t table = 0;  // dist_tables_made_ when they were kept
    int32_t bound = 0, step = 0, size = 0;
    PictureRect held;
    std::size_t count = 0;       // blocks in a column
    std::vector<int32_t> cells;  // column k's blocks from cells[k * count]
    std::vector<bool> known;     // whether column k's are kept
  };
  // Room for the values of column `column`'s blocks, or none for a column off the
  // step; `known` tells whether it holds them already.
  int32_t* ring_cells(int32_t column, int32_t bound, int32_t step, int32_t size,
                      const PictureRect& held, bool& known);
  // Records block_copy(Display, dx, dy, w, h, Master, sx, sy) for finish_copies.
  void copy_piece(int dx, int dy, int w, int h, int sx, int sy);
  // Makes the recorded copies and puts Display on the screen.
  void present_display();
  // Makes them in memory the host lends and presents that; false when it lends
  // none or they cannot go there.
  bool present_lent();
  // Display's shown pixels brought to the frame presented last, where frames went
  // to lent memory: before anything else writes or presents Display.
  void catch_up_display();
  void draw_parameters();
  void capture_desktop();
  // Master made afresh from the picture on show at the current screen size: from
  // Pic_Orgn in size mode 2, else loaded anew from its file (Pic_Orgn holds it fitted).
  void restage();
  // Loads the file at `path` and stages it for the current screen; false when it
  // cannot be loaded. The loader may yield meanwhile (the caller sets staging_).
  bool stage_file(const std::string& path);
  // Master all in the background colour, at its size.
  void paint_master();
  // The file at `position` of the play order; none outside it.
  const std::string* file_at(int position) const;
  // Starts loading the picture the next Load_Image stages, so that it is there by the
  // change-over (the loader checks then that its file is unchanged).
  void read_ahead();
  // Makes some more of the distance table of the picture read ahead, when the
  // change-over that shows it will need one (it has another size).
  void prepare_table_ahead();
  // After Master changed: Display takes its size and its pixels, unshifted, Phase 0.
  void show_master();
  // The staging is over: a new screen size that waited is taken now.
  void end_staging();
  // Centres Display on the screen and tells the host where it lies.
  void centre_display();
  // The view the saver stages its pictures for: the screen and the displacement.
  PictureView view() const;
  static PicturePart part_of(const Surface& surface, const PicturePart& part);

  Settings& settings_;
  SaverHost& host_;
  PictureLoader& loader_;
  Random& random_;
  bool s_mode_;
  int32_t dist_columns_ = 0;
  int32_t dist_rows_ = 0;
  // Dist_Table holds the columns and rows (counted from 1) of this window, the part of
  // the picture held; dist_at works out the others afresh.
  PictureRect dist_window_;
  PicturePart master_part_;
  PicturePart display_part_;
  FrameCopies copies_;  // into Display, not yet made
  AngleMemo angles_;    // the effects' sines and cosines
  RowShifts row_shifts_;
  RingShifts ring_shifts_;
  RingCells ring_cells_;
  uint64_t dist_tables_made_ = 0;  // Make_Dist_Table calls so far
  DistanceAhead table_ahead_;
  FrameCopies::BlockList column_blocks_;  // a column's, before they are recorded
  uint64_t presented_stamp_ = 0;          // Display's stamp just after the last present
  bool display_behind_ = false;           // the frames since went to lent memory
  bool picture_staged_ = false;           // Pic_Orgn holds the picture on show
  std::string staged_path_;               // its file
  // A picture is loaded, staged and put up, yielding between the steps: ticks are
  // dropped, a new screen size waits.
  bool staging_ = false;
  bool resize_pending_ = false;  // the screen changed size meanwhile
};

}  // namespace tolvi
