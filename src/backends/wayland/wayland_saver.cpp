// The saver screen on Wayland.
//
// Supports:
//  - one overlay layer surface per output (output_cover.h), the outputs added
//    during the show covered at once and the removed ones let go; the show on
//    the output the compositor gives the first surface, the others in the
//    background colour; a compositor's closing the show's surface ends it;
//  - the show ending when the keyboard focus leaves every surface of ours;
//  - compositors without layer shell: a fullscreen toplevel on each output,
//    the show ending when the keyboard focus leaves them, or when none of them
//    is the active window any more (a session without a keyboard), or when the
//    compositor never makes one of them the active window; the show's window
//    mapped last, and where the compositor spreads it over all its outputs (a
//    kiosk compositor, which shows only its newest window) the show on its own
//    output's part of it;
//  - Display drawn centred on the show's output at its pixel size (show_presenter.h),
//    each frame made straight into the buffer it goes out in where one holds the
//    frame before, else only its changed rows written; only those damaged; a new size or scale of
//    that output told to the saver as Screen_Resized;
//  - Timer1 and Timer2 as GLib timeouts, the cheap yield and the paced,
//    re-entrant present, the Wayland connection on the same loop;
//  - any key or button press ending the saver, pointer motion ignored, the
//    pointer hidden over every surface from start to end when asked;
//  - the desktop snapshot of the show's output taken before anything maps;
//  - ending at once with status 0.
#include "backends/wayland/wayland_saver.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include <glib.h>

#include "backends/glib/frame_stats.h"
#include "backends/glib/held_effect.h"
#include "backends/glib/main_loop_yield.h"
#include "backends/glib/saver_timers.h"
#include "backends/posix/prompt_exit.h"
#include "backends/wayland/output_cover.h"
#include "backends/wayland/screen_snapshot.h"
#include "backends/wayland/seat_input.h"
#include "backends/wayland/show_presenter.h"
#include "backends/wayland/spread_window.h"
#include "backends/wayland/wayland_event_source.h"
#include "platform/pixel_rect.h"
#include "saver/saver_host.h"
#include "saver/saver_screen.h"

namespace tolvi::wayland {

namespace {

// Round trips waited at most for the show's surface to be configured and placed.
constexpr int kMostStartRoundtrips = 20;
// Without the layer shell, how long the compositor may take to make one of the
// show's windows the active one (Mutter: under 0.1 s) before the show gives up.
constexpr unsigned kActivationWaitMs = 5000;
constexpr const char* kNeverActiveMessage =
    "tolvi: the compositor never made the show's window the active one (an overview or "
    "another window kept it); the show ends\n";

class WaylandSaverHost final : public SaverWindow {
 public:
  WaylandSaverHost(std::unique_ptr<WaylandConnection> connection, Pixel background,
                   bool cursor_hidden, bool snapshot_wanted);
  // Covers the outputs once the saver is there to take their input; false (with
  // a line on standard error) when it cannot.
  bool attach(Tolvi_A& saver) override {
    saver_ = &saver;
    timers_.attach(saver);
    return start(snapshot_wanted_);
  }
  int run() override {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
  }

  int screen_width() override;
  int screen_height() override;
  bool capture_desktop(Surface& out) override;
  void set_window_background(Pixel color) override;
  void place_display(int left, int top, int, int) override;
  void present(const Surface& display) override { present_rows(display, 0, display.height()); }
  void present_rows(const Surface& display, int top, int bottom) override;
  void frame_copies_begin() override;
  bool lend_frame(const Surface& display, LentFrame& frame) override;
  void present_lent(const Surface& display, int top, int bottom) override;
  void catch_up(Surface& display) override { presenter_->catch_up(display); }
  void yield() override { yield_->yield(); }
  void enable_timers() override;
  void disable_timer1() override { timers_.disable_timer1(); }
  void show_window() override;
  int32_t show_cursor(int32_t show) override;
  [[noreturn]] void end_process() override;

 private:
  bool place_show(Output* chosen);
  PixelRect show_part() const;
  void cover_all_but(const Output* shown);
  void cover(Output& output);
  void output_ready(Output& output);
  void output_removed(Output& output);
  void show_resized();
  void focus_out();
  void watch_activation(OutputCover& cover);
  void activation_changed();
  bool any_activated() const;
  void end_show();
  static gboolean check_focus(gpointer self);
  static gboolean check_activation(gpointer self);
  static gboolean activation_due(gpointer self);
  static gboolean resize_later(gpointer self);

  bool start(bool snapshot_wanted);
  void input_read() {
#ifdef TOLVI_FRAME_STATS
    key_read_us_ = g_get_monotonic_time();
#endif
  }

  std::unique_ptr<WaylandConnection> owned_connection_;
  WaylandConnection& connection_;
  Pixel background_;
  bool snapshot_wanted_;
  bool fallback_;  // no layer shell: fullscreen toplevels
  std::unique_ptr<OutputCover> show_;
  std::map<Output*, std::unique_ptr<OutputCover>> others_;
  std::vector<std::unique_ptr<OutputCover>> retired_;  // closed, to be destroyed
  std::map<const Output*, Surface> snapshots_;
  std::unique_ptr<ShowPresenter> presenter_;
  std::unique_ptr<WaylandEventSource> events_;
  SeatInput input_;
  std::unique_ptr<glib::MainLoopYield> yield_;
  glib::SaverTimers timers_;
  Tolvi_A* saver_ = nullptr;
  int32_t cursor_counter_;  // as the ShowCursor display counter: shown while >= 0
  bool measured_ = false;   // the saver has asked for the screen's size
  int shown_width_ = 0;     // the size it was given
  int shown_height_ = 0;
  int display_left_ = 0;  // where the saver put Display on its screen
  int display_top_ = 0;
  bool focused_ = false;
  bool was_active_ = false;    // one of our toplevels has been the active window
  bool ever_focused_ = false;  // the keyboard has entered one of our surfaces
  bool resize_due_ = false;    // the show's output changed: its size is taken when idle
  glib::FrameStats stats_;     // measurement builds only
  // When the key or button that ends the show was read (measurement builds only).
  [[maybe_unused]] int64_t key_read_us_ = -1;
};

WaylandSaverHost::WaylandSaverHost(std::unique_ptr<WaylandConnection> connection, Pixel background,
                                   bool cursor_hidden, bool snapshot_wanted)
    : owned_connection_(std::move(connection)),
      connection_(*owned_connection_),
      background_(background),
      snapshot_wanted_(snapshot_wanted),
      fallback_(connection_.layer_shell() == nullptr),
      cursor_counter_(cursor_hidden ? -1 : 0) {
  input_.set_pointer_hidden(cursor_hidden);
  input_.on_key = [this] {
    input_read();
    saver_->KeyDown();
  };
  input_.on_button = [this] {
    input_read();
    saver_->MouseDown();
  };
  input_.on_focus_in = [this](wl_surface*) { focused_ = ever_focused_ = true; };
  input_.on_focus_out = [this](wl_surface*) { focus_out(); };
}

bool WaylandSaverHost::start(bool snapshot_wanted) {
  if (connection_.compositor() == nullptr || connection_.shm() == nullptr ||
      (fallback_ && connection_.wm_base() == nullptr) || connection_.outputs().empty()) {
    std::fputs("tolvi: the Wayland compositor offers no way to cover the screen\n", stderr);
    return false;
  }
  if (fallback_) {
    std::fputs(kNoLayerShellMessage, stderr);
    g_timeout_add(kActivationWaitMs, activation_due, this);
  }
  if (snapshot_wanted) {
    for (const auto& output : connection_.outputs()) {
      Surface shot;
      if (output->ready && capture_output(connection_, *output, shot))
        snapshots_[output.get()] = std::move(shot);
    }
  }
  for (const uint32_t seat : connection_.seat_globals())
    input_.add_seat(connection_.bind_seat(seat), false);
  connection_.on_seat_added = [this](uint32_t seat) {
    input_.add_seat(connection_.bind_seat(seat), true);
  };
  // Without the layer shell the window mapped last can lie over all the others
  // (a kiosk compositor spreads every window over all its outputs and shows only
  // the newest): the show's window goes last.
  Output* const chosen = fallback_ ? connection_.outputs().front().get() : nullptr;
  if (fallback_) cover_all_but(chosen);
  if (!place_show(chosen)) {
    connection_.report_failure();
    return false;
  }
  if (!fallback_) cover_all_but(show_->output());
  connection_.on_output_ready = [this](Output& output) { output_ready(output); };
  connection_.on_output_removed = [this](Output& output) { output_removed(output); };
  events_ = std::make_unique<WaylandEventSource>(connection_.display(), [this] {
    connection_.report_failure();
    _exit(1);
  });
  yield_ = std::make_unique<glib::MainLoopYield>(events_.get());
  return connection_.flush();
}

// The show's surface, configured and on its output: `chosen`, or for a layer
// surface (null) no output in particular, where the compositor puts it, the
// user's.
bool WaylandSaverHost::place_show(Output* chosen) {
  show_ = std::make_unique<OutputCover>(connection_, chosen, background_);
  for (int i = 0; i < kMostStartRoundtrips && (!show_->configured() || show_->output() == nullptr);
       ++i) {
    if (!connection_.roundtrip()) return false;
  }
  show_->on_resized = [this] { show_resized(); };
  show_->on_closed = [this] { end_show(); };
  watch_activation(*show_);
  presenter_ = std::make_unique<ShowPresenter>(connection_, show_->surface());
  return true;
}

void WaylandSaverHost::cover_all_but(const Output* shown) {
  for (const auto& output : connection_.outputs())
    if (output.get() != shown && output->ready) cover(*output);
}

void WaylandSaverHost::cover(Output& output) {
  auto cover = std::make_unique<OutputCover>(connection_, &output, background_);
  OutputCover* raw = cover.get();
  cover->on_closed = [this, raw] {
    // Its output went away: let it go, once its handler has returned.
    for (auto it = others_.begin(); it != others_.end(); ++it) {
      if (it->second.get() != raw) continue;
      retired_.push_back(std::move(it->second));
      others_.erase(it);
      return;
    }
  };
  if (fallback_) cover->on_closed = [this] { end_show(); };
  watch_activation(*cover);
  others_[&output] = std::move(cover);
}

void WaylandSaverHost::output_ready(Output& output) {
  if (&output == show_->output()) {
    // A new scale comes with a configure of the new size in the same burst of
    // events: the size is taken once both are in, not twice.
    if (!resize_due_) g_idle_add(resize_later, this);
    resize_due_ = true;
    return;
  }
  const auto found = others_.find(&output);
  if (found == others_.end()) return cover(output);
  found->second->commit_background();  // a new scale or size
}

void WaylandSaverHost::output_removed(Output& output) {
  others_.erase(&output);
  // The show's own output gone: nothing of the show is left to see.
  if (&output == show_->output()) end_show();
}

// The saver's screen: the show's window, or where the compositor spread the
// window over all its outputs, the part of it on the show's output.
PixelRect WaylandSaverHost::show_part() const {
  const Output* own = show_->output();
  const PixelRect whole{0, 0, show_->pixel_width(), show_->pixel_height()};
  if (!fallback_ || own == nullptr) return whole;
  const LayoutRect part =
      own_part(show_->width(), show_->height(), own->layout, connection_.layout());
  if (part.width == show_->width() && part.height == show_->height()) return whole;
  const int scale = show_->buffer_scale();
  return {part.x * scale, part.y * scale, (part.x + part.width) * scale,
          (part.y + part.height) * scale};
}

int WaylandSaverHost::screen_width() {
  measured_ = true;
  shown_width_ = show_part().width();
  return shown_width_;
}

int WaylandSaverHost::screen_height() {
  measured_ = true;
  shown_height_ = show_part().height();
  return shown_height_;
}

void WaylandSaverHost::place_display(int left, int top, int, int) {
  display_left_ = left;
  display_top_ = top;
  const PixelRect part = show_part();
  presenter_->place(part.left + left, part.top + top);
}

void WaylandSaverHost::show_resized() {
  if (!measured_ || !show_->configured()) return;
  const PixelRect part = show_part();
  if (part.width() == shown_width_ && part.height() == shown_height_) {
    presenter_->resize(show_->pixel_width(), show_->pixel_height(), show_->buffer_scale());
    return;
  }
  presenter_->resize(show_->pixel_width(), show_->pixel_height(), show_->buffer_scale());
  if (saver_ != nullptr) saver_->Screen_Resized();
}

bool WaylandSaverHost::capture_desktop(Surface& out) {
  const auto found = snapshots_.find(show_->output());
  if (found == snapshots_.end()) return false;
  out = found->second;
  return true;
}

void WaylandSaverHost::set_window_background(Pixel color) {
  background_ = color;
  presenter_->set_background(color);
  show_->set_background(color);
  for (const auto& [output, cover] : others_) cover->set_background(color);
  connection_.flush();
}

void WaylandSaverHost::present_rows(const Surface& display, int top, int bottom) {
  retired_.clear();
  show_->hand_over();
  presenter_->resize(show_->pixel_width(), show_->pixel_height(), show_->buffer_scale());
  // The show's part of a spread window moves with the layout.
  const PixelRect part = show_part();
  presenter_->place(part.left + display_left_, part.top + display_top_);
#ifdef TOLVI_FRAME_STATS
  stats_.present_began();
#endif
  presenter_->present(display, top, bottom);
  yield_->mark_dirty();
#ifdef TOLVI_FRAME_STATS
  stats_.frame_presented(saver_->Effect_No);
#endif
}

void WaylandSaverHost::frame_copies_begin() {
#ifdef TOLVI_FRAME_STATS
  stats_.copies_began();
#endif
}

bool WaylandSaverHost::lend_frame(const Surface& display, LentFrame& frame) {
  retired_.clear();
  show_->hand_over();
  presenter_->resize(show_->pixel_width(), show_->pixel_height(), show_->buffer_scale());
  // A window spread over several outputs shows the frame on one part of its
  // buffer: the frames go through Display there.
  const PixelRect part = show_part();
  if (part.left != 0 || part.top != 0 || part.width() != show_->pixel_width() ||
      part.height() != show_->pixel_height())
    return false;
  presenter_->place(display_left_, display_top_);
  return presenter_->lend(display, frame);
}

void WaylandSaverHost::present_lent(const Surface& display, int top, int bottom) {
#ifdef TOLVI_FRAME_STATS
  stats_.present_began();
#endif
  presenter_->present_lent(display, top, bottom);
  yield_->mark_dirty();
#ifdef TOLVI_FRAME_STATS
  stats_.frame_presented(saver_->Effect_No);
#endif
}

void WaylandSaverHost::enable_timers() {
#ifdef TOLVI_FRAME_STATS
  if (saver_ != nullptr) glib::hold_effect_from_environment(*saver_);
#endif
  timers_.enable();
  yield_->mark_dirty();
}

void WaylandSaverHost::show_window() {
  input_.set_pointer_hidden(cursor_counter_ < 0);
  connection_.flush();
  yield_->mark_dirty();
}

int32_t WaylandSaverHost::show_cursor(int32_t show) {
  cursor_counter_ += show != 0 ? 1 : -1;
  input_.set_pointer_hidden(cursor_counter_ < 0);
  return cursor_counter_;
}

void WaylandSaverHost::end_process() {
  connection_.flush();
#ifdef TOLVI_FRAME_STATS
  stats_.print(stderr);
  if (presenter_ != nullptr) presenter_->release_trace().print(stderr);
  // Monotonic microseconds: the end's input read, and the exit about to be made.
  std::fprintf(stderr, "frame-stats input-read-us=%lld exit-us=%lld\n",
               static_cast<long long>(key_read_us_),
               static_cast<long long>(g_get_monotonic_time()));
  std::fflush(stderr);
#endif
  exit_promptly(0);
}

// Without a layer shell nothing keeps the keyboard with us, and a compositor
// may give it away despite the layer surface's exclusive keyboard (KWin 5.27,
// to a window opened during the show): once the focus has left every surface
// of ours (and has not come back to another one in the same burst of events),
// the show ends, so no key goes to a window nobody can see.
// A window of ours that never became the active one (GNOME Shell's overview
// open, another window's focus kept) is a thumbnail or lies under that window:
// the show would run unseen, so it ends.
gboolean WaylandSaverHost::activation_due(gpointer self) {
  auto* host = static_cast<WaylandSaverHost*>(self);
  if (!host->was_active_ && !host->ever_focused_) {
    std::fputs(kNeverActiveMessage, stderr);
    host->end_show();
  }
  return G_SOURCE_REMOVE;
}

void WaylandSaverHost::focus_out() {
  focused_ = false;
  g_idle_add(check_focus, this);
}

// The active window is the compositor's own account of the focus, kept with no
// keyboard at all: once it has been one of ours and has gone to none of them,
// the show ends as when the keyboard leaves (a window opened over it).
void WaylandSaverHost::watch_activation(OutputCover& cover) {
  if (fallback_) cover.on_activation = [this] { activation_changed(); };
  if (cover.activated()) was_active_ = true;
}

void WaylandSaverHost::activation_changed() {
  if (any_activated()) {
    was_active_ = true;
    return;
  }
  if (was_active_) g_idle_add(check_activation, this);
}

bool WaylandSaverHost::any_activated() const {
  if (show_ != nullptr && show_->activated()) return true;
  for (const auto& [output, cover] : others_)
    if (cover->activated()) return true;
  return false;
}

gboolean WaylandSaverHost::check_activation(gpointer self) {
  auto* host = static_cast<WaylandSaverHost*>(self);
  if (!host->any_activated()) host->end_show();
  return G_SOURCE_REMOVE;
}

gboolean WaylandSaverHost::resize_later(gpointer self) {
  auto* host = static_cast<WaylandSaverHost*>(self);
  host->resize_due_ = false;
  host->show_resized();
  return G_SOURCE_REMOVE;
}

gboolean WaylandSaverHost::check_focus(gpointer self) {
  auto* host = static_cast<WaylandSaverHost*>(self);
  if (!host->focused_) host->end_show();
  return G_SOURCE_REMOVE;
}

void WaylandSaverHost::end_show() {
  if (saver_ != nullptr) saver_->Unload();
  end_process();
}

}  // namespace

std::unique_ptr<WaylandConnection> saver_compositor() {
  // Without either, libwayland would try a default socket name of its own.
  if (std::getenv("WAYLAND_DISPLAY") == nullptr && std::getenv("WAYLAND_SOCKET") == nullptr)
    return nullptr;
  std::unique_ptr<WaylandConnection> connection = WaylandConnection::open();
  if (!connection) return nullptr;
  if (connection->layer_shell() != nullptr || connection->wm_base() != nullptr) return connection;
  return nullptr;
}

std::unique_ptr<SaverWindow> make_saver_window(std::unique_ptr<WaylandConnection> connection,
                                               const Settings& settings, bool cursor_hidden) {
  return std::make_unique<WaylandSaverHost>(std::move(connection),
                                            pixel_from_colorref(settings.Back_Color), cursor_hidden,
                                            settings.File_Count == 0);
}

}  // namespace tolvi::wayland
