// The saver screen on GTK 3 / X11.
//
// Supports:
//  - a borderless window captioned "Tolvi_AA" over every monitor, above
//    other windows and out of the task bar and pager, placed and sized by us
//    (there may be no window manager);
//  - Display drawn centred on the primary monitor (the show's screen) over
//    the background colour, which covers the other monitors, from a front buffer;
//  - Timer1 and Timer2 as GLib timeouts, ticking only through the main loop;
//  - the cheap yield and the paced, re-entrant present;
//  - any key or button press ending the saver, pointer motion ignored;
//  - the blank cursor over the window from start to end when asked;
//  - the desktop snapshot, taken before the window is shown;
//  - a change of the monitors or of the screen's size (XRandR) re-sizes the window
//    over them all and re-sizes the show on the primary monitor (Screen_Resized),
//    as hosted mode follows its window; the desktop picture then is the one taken
//    before the show, stretched to the new size;
//  - ending at once with status 0.

#include <cstdio>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "backends/glib/frame_stats.h"
#include "backends/glib/held_effect.h"
#include "backends/glib/main_loop_yield.h"
#include "backends/glib/saver_timers.h"
#include "backends/posix/prompt_exit.h"
#include "backends/x11/desktop_snapshot.h"
#include "backends/x11/frame_presenter.h"
#include "backends/x11/mode_windows.h"
#include "backends/x11/monitors.h"
#include "backends/x11/x_event_source.h"
#include "backends/x11/x_pixels.h"
#include "saver/saver_host.h"
#include "saver/saver_screen.h"
#include "startup/main_procedure.h"

namespace tolvi::x11 {

namespace {

constexpr guint kGrabRetryMs = 100;

bool try_keyboard_grab(GdkWindow* window) {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  return gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_KEYBOARD, FALSE, nullptr, nullptr, nullptr,
                       nullptr) == GDK_GRAB_SUCCESS;
}

gboolean retry_keyboard_grab(gpointer window) {
  return try_keyboard_grab(static_cast<GdkWindow*>(window)) ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// Grabs the keyboard for `window`; while another client holds it, tries again
// every kGrabRetryMs.
void grab_keyboard(GdkWindow* window) {
  if (!try_keyboard_grab(window)) g_timeout_add(kGrabRetryMs, retry_keyboard_grab, window);
}

class GtkSaverHost final : public SaverWindow {
 public:
  explicit GtkSaverHost(bool cursor_hidden);
  bool attach(Tolvi_A& saver) override {
    saver_ = &saver;
    timers_.attach(saver);
    return true;
  }
  int run() override {
    gtk_main();
    return 0;
  }

  // The show's screen is the primary monitor; the window covers every monitor.
  int screen_width() override { return monitor_.width; }
  int screen_height() override { return monitor_.height; }
  bool capture_desktop(Surface& out) override;
  void set_window_background(Pixel color) override;
  void place_display(int left, int top, int, int) override {
    display_left_ = left;
    display_top_ = top;
    presenter_.place(monitor_.x + left, monitor_.y + top);
  }
  void present(const Surface& display) override;
  void present_rows(const Surface& display, int top, int bottom) override;
  void frame_copies_begin() override;
  PixelStorage* display_storage() override { return &presenter_.storage(); }
  bool input_waiting() override;
  void yield() override { yield_.yield(); }
  void enable_timers() override;
  void disable_timer1() override { timers_.disable_timer1(); }
  void show_window() override;
  int32_t show_cursor(int32_t show) override;
  [[noreturn]] void end_process() override;

 private:
  static GtkWidget* create_window();
  void cover_all_monitors();
  void clear_to_background();
  void connect_events();
  void apply_cursor();
  static gboolean on_key_press(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
  static GdkFilterReturn filter_screen_change(GdkXEvent* xevent, GdkEvent*, gpointer self);
  void monitors_changed();
  void input_read() {
#ifdef TOLVI_FRAME_STATS
    key_read_us_ = g_get_monotonic_time();
#endif
  }
  void print_frame_stats();

  GtkWidget* window_;
  ::Display* x_display_;
  MonitorRect monitor_;
  unsigned long background_pixel_ = 0;
  FramePresenter presenter_;
  XQueuedEvents queued_;
  glib::MainLoopYield yield_;
  Tolvi_A* saver_ = nullptr;
  glib::SaverTimers timers_;
  int32_t cursor_counter_;  // as the ShowCursor display counter: shown while >= 0
  glib::FrameStats stats_;
  // When the key or button that ends the show was read (measuring builds only).
  [[maybe_unused]] int64_t key_read_us_ = -1;
  int screen_change_event_ = -1;
  int xi_opcode_ = -1;    // GDK takes keys and buttons through the input extension
  int display_left_ = 0;  // Display's place on the primary monitor
  int display_top_ = 0;
  Surface desktop_;  // the screen as it was before the show
  bool desktop_taken_ = false;
};

GtkSaverHost::GtkSaverHost(bool cursor_hidden)
    : window_(create_window()),
      x_display_(GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(window_))),
      monitor_(primary_monitor(x_display_)),
      presenter_(window_, &yield_),
      queued_(x_display_),
      yield_(&queued_),
      cursor_counter_(cursor_hidden ? -1 : 0) {
  cover_all_monitors();
  connect_events();
  xi_opcode_ = input_extension_opcode(x_display_);
  gtk_widget_realize(window_);
  apply_cursor();
}

GtkWidget* GtkSaverHost::create_window() {
  // Unmanaged (override-redirect): a window manager would fullscreen a managed
  // window on one monitor only, or leave its panels above it.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
  GtkWindow* w = GTK_WINDOW(window);
  gtk_window_set_title(w, kSaverCaption);
  gtk_window_set_decorated(w, FALSE);
  gtk_window_set_resizable(w, FALSE);
  gtk_window_set_skip_taskbar_hint(w, TRUE);
  gtk_window_set_skip_pager_hint(w, TRUE);
  gtk_window_set_keep_above(w, TRUE);
  gtk_widget_add_events(window, GDK_KEY_PRESS_MASK | GDK_BUTTON_PRESS_MASK);
  return window;
}

void GtkSaverHost::connect_events() {
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(window_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);
  // GDK follows outputs and their modes, not the monitors XRandR describes: the
  // screen-change event itself tells of either.
  screen_change_event_ = watch_monitors(x_display_);
  gdk_window_add_filter(nullptr, filter_screen_change, this);
}

GdkFilterReturn GtkSaverHost::filter_screen_change(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* host = static_cast<GtkSaverHost*>(self);
  auto* event = static_cast<XEvent*>(xevent);
  if (host->screen_change_event_ < 0 || event->type != host->screen_change_event_)
    return GDK_FILTER_CONTINUE;
  host->monitors_changed();
  return GDK_FILTER_CONTINUE;  // GDK follows the change too
}

bool GtkSaverHost::capture_desktop(Surface& out) {
  if (!desktop_taken_) {
    desktop_taken_ = true;
    if (!capture_screen(desktop_, monitor_.x, monitor_.y, monitor_.width, monitor_.height))
      return false;
    out = desktop_;
    return true;
  }
  // The show's window covers the screen now: the picture taken before, at the new size.
  if (desktop_.width() <= 0 || desktop_.height() <= 0) return false;
  Surface stretched(monitor_.width, monitor_.height);
  stretch_copy(stretched, 0, 0, monitor_.width, monitor_.height, desktop_, 0, 0, desktop_.width(),
               desktop_.height());
  out = std::move(stretched);
  return true;
}

void GtkSaverHost::monitors_changed() {
  monitor_ = primary_monitor(x_display_);
  cover_all_monitors();
  // The primary monitor may have moved without a new size: Display goes with it.
  place_display(display_left_, display_top_, 0, 0);
  if (gtk_widget_get_visible(window_)) clear_to_background();
  if (saver_ != nullptr) saver_->Screen_Resized();
}

void GtkSaverHost::cover_all_monitors() {
  const Screen* screen = DefaultScreenOfDisplay(x_display_);
  // The size is requested as well: an unmanaged window is mapped at its request.
  gtk_widget_set_size_request(window_, WidthOfScreen(screen), HeightOfScreen(screen));
  gtk_window_set_default_size(GTK_WINDOW(window_), WidthOfScreen(screen), HeightOfScreen(screen));
  gtk_window_move(GTK_WINDOW(window_), 0, 0);
  gtk_window_resize(GTK_WINDOW(window_), WidthOfScreen(screen), HeightOfScreen(screen));
}

void GtkSaverHost::set_window_background(Pixel color) {
  presenter_.set_background(color);
  cover_all_monitors();
  GdkWindow* window = gtk_widget_get_window(window_);
  background_pixel_ = visual_pixel(GDK_VISUAL_XVISUAL(gdk_window_get_visual(window)), color);
}

void GtkSaverHost::clear_to_background() {
  // GDK maps an unmanaged window without its background, to spare a flash
  // before the first paint; the saver shows its background colour at once
  // instead, by the next request after the map.
  GdkWindow* window = gtk_widget_get_window(window_);
  XSetWindowBackground(x_display_, GDK_WINDOW_XID(window), background_pixel_);
  XClearWindow(x_display_, GDK_WINDOW_XID(window));
  XFlush(x_display_);
}

void GtkSaverHost::present(const Surface& display) {
  present_rows(display, 0, display.height());
}

void GtkSaverHost::frame_copies_begin() {
#ifdef TOLVI_FRAME_STATS
  stats_.copies_began();
#endif
}

bool GtkSaverHost::input_waiting() {
  if (!press_queued(x_display_, xi_opcode_)) return false;
  yield_.mark_dirty();  // the next yield runs the loop, which takes the press
  return true;
}

void GtkSaverHost::present_rows(const Surface& display, int top, int bottom) {
#ifdef TOLVI_FRAME_STATS
  stats_.present_began();
#endif
  presenter_.present(display, top, bottom);  // marks the yield where it runs the loop
#ifdef TOLVI_FRAME_STATS
  stats_.frame_presented(saver_ != nullptr ? saver_->Effect_No : 0);
#endif
}

void GtkSaverHost::enable_timers() {
#ifdef TOLVI_FRAME_STATS
  if (saver_ != nullptr) glib::hold_effect_from_environment(*saver_);
#endif
  timers_.enable();
  yield_.mark_dirty();
}

void GtkSaverHost::show_window() {
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_unmaximize(w);
  gtk_window_deiconify(w);
  gtk_window_set_keep_above(w, TRUE);
  gtk_widget_show(window_);
  clear_to_background();
  gtk_window_present(w);
  yield_.mark_dirty();
}

int32_t GtkSaverHost::show_cursor(int32_t show) {
  cursor_counter_ += show != 0 ? 1 : -1;
  apply_cursor();
  return cursor_counter_;
}

void GtkSaverHost::apply_cursor() {
  GdkWindow* window = gtk_widget_get_window(window_);
  if (window == nullptr) return;
  if (cursor_counter_ >= 0) {
    gdk_window_set_cursor(window, nullptr);
    return;
  }
  GdkCursor* blank = gdk_cursor_new_for_display(gdk_window_get_display(window), GDK_BLANK_CURSOR);
  gdk_window_set_cursor(window, blank);
  g_object_unref(blank);
}

void GtkSaverHost::end_process() {
  XFlush(x_display_);
  print_frame_stats();
  exit_promptly(0);
}

void GtkSaverHost::print_frame_stats() {
#ifdef TOLVI_FRAME_STATS
  stats_.print(stderr);
  std::fprintf(stderr, "frame-stats presents=%llu paints=%llu full-yields=%llu\n",
               static_cast<unsigned long long>(presenter_.presents()),
               static_cast<unsigned long long>(presenter_.paints()),
               static_cast<unsigned long long>(yield_.full_passes()));
  // Monotonic microseconds: the end's input read, and the exit about to be made.
  std::fprintf(stderr, "frame-stats input-read-us=%lld exit-us=%lld\n",
               static_cast<long long>(key_read_us_),
               static_cast<long long>(g_get_monotonic_time()));
  std::fflush(stderr);
#endif
}

gboolean GtkSaverHost::on_key_press(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkSaverHost*>(self)->input_read();
  static_cast<GtkSaverHost*>(self)->saver_->KeyDown();
  return TRUE;
}

gboolean GtkSaverHost::on_button_press(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkSaverHost*>(self)->input_read();
  static_cast<GtkSaverHost*>(self)->saver_->MouseDown();
  return TRUE;
}

gboolean GtkSaverHost::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkSaverHost*>(self)->saver_->Unload();
  return TRUE;
}

gboolean GtkSaverHost::on_map(GtkWidget* widget, GdkEvent*, gpointer) {
  // Keys must reach us: no manager gives an unmanaged window the focus, and
  // the keyboard is grabbed as well, where another client does not hold it.
  GdkWindow* window = gtk_widget_get_window(widget);
  gdk_window_focus(window, GDK_CURRENT_TIME);
  grab_keyboard(window);
  return FALSE;
}

}  // namespace

std::unique_ptr<SaverWindow> make_saver_window(bool cursor_hidden) {
  return std::make_unique<GtkSaverHost>(cursor_hidden);
}

}  // namespace tolvi::x11
