// The saver screen on GTK 3 / X11.
//
// Supports:
//  - a borderless window captioned "Tolvi_AA" over the whole screen, above
//    other windows and out of the task bar and pager, placed and sized by us
//    (there may be no window manager);
//  - Display drawn centred over the background colour from a front buffer;
//  - Timer1 and Timer2 as GLib timeouts, ticking only through the main loop;
//  - the cheap yield and the paced, re-entrant present;
//  - any key or button press ending the saver, pointer motion ignored;
//  - the blank cursor over the window from start to end when asked;
//  - the desktop snapshot, taken before the window is shown;
//  - ending at once with status 0.
#include <unistd.h>

#include <cstdio>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "backends/gtk/desktop_snapshot.h"
#include "backends/gtk/frame_presenter.h"
#include "backends/gtk/frame_stats.h"
#include "backends/gtk/main_loop_yield.h"
#include "backends/gtk/modes.h"
#include "saver/saver_host.h"
#include "saver/saver_screen.h"
#include "startup/main_procedure.h"

namespace tolvi::gtk {

namespace {

constexpr guint kTimer1IntervalMs = 1;
constexpr guint kTimer2IntervalMs = 1000;

class GtkSaverHost final : public SaverHost {
 public:
  explicit GtkSaverHost(bool cursor_hidden);
  void attach(Tolvi_A& saver) { saver_ = &saver; }

  int screen_width() override { return WidthOfScreen(DefaultScreenOfDisplay(x_display_)); }
  int screen_height() override { return HeightOfScreen(DefaultScreenOfDisplay(x_display_)); }
  bool capture_desktop(Surface& out) override { return capture_screen(out); }
  void set_window_background(Pixel color) override;
  void place_display(int left, int top, int, int) override { presenter_.place(left, top); }
  void present(const Surface& display) override;
  void yield() override { yield_.yield(); }
  void enable_timers() override;
  void disable_timer1() override;
  void show_window() override;
  int32_t show_cursor(int32_t show) override;
  [[noreturn]] void end_process() override;

 private:
  static GtkWidget* create_window();
  void connect_events();
  void apply_cursor();
  static gboolean on_timer1(gpointer self);
  static gboolean on_timer2(gpointer self);
  static gboolean on_key_press(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
  void print_frame_stats();

  GtkWidget* window_;
  ::Display* x_display_;
  FramePresenter presenter_;
  MainLoopYield yield_;
  Tolvi_A* saver_ = nullptr;
  guint timer1_ = 0;
  guint timer2_ = 0;
  int32_t cursor_counter_;  // as the ShowCursor display counter: shown while >= 0
  FrameStats stats_;
};

GtkSaverHost::GtkSaverHost(bool cursor_hidden)
    : window_(create_window()),
      x_display_(GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(window_))),
      presenter_(window_),
      yield_(x_display_),
      cursor_counter_(cursor_hidden ? -1 : 0) {
  gtk_window_set_default_size(GTK_WINDOW(window_), screen_width(), screen_height());
  gtk_window_move(GTK_WINDOW(window_), 0, 0);
  connect_events();
  gtk_widget_realize(window_);
  apply_cursor();
}

GtkWidget* GtkSaverHost::create_window() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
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
}

void GtkSaverHost::set_window_background(Pixel color) {
  presenter_.set_background(color);
  gtk_window_move(GTK_WINDOW(window_), 0, 0);
  gtk_window_resize(GTK_WINDOW(window_), screen_width(), screen_height());
}

void GtkSaverHost::present(const Surface& display) {
#ifdef TOLVI_FRAME_STATS
  stats_.present_began();
#endif
  presenter_.present(display);
  yield_.mark_dirty();
#ifdef TOLVI_FRAME_STATS
  stats_.frame_presented(saver_->Effect_No);
#endif
}

void GtkSaverHost::enable_timers() {
  if (timer1_ == 0) timer1_ = g_timeout_add(kTimer1IntervalMs, on_timer1, this);
  if (timer2_ == 0) timer2_ = g_timeout_add(kTimer2IntervalMs, on_timer2, this);
  yield_.mark_dirty();
}

void GtkSaverHost::disable_timer1() {
  if (timer1_ == 0) return;
  g_source_remove(timer1_);
  timer1_ = 0;
}

void GtkSaverHost::show_window() {
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_unmaximize(w);
  gtk_window_deiconify(w);
  gtk_window_set_keep_above(w, TRUE);
  gtk_window_fullscreen(w);  // a window manager may keep panels above a plain window
  gtk_widget_show(window_);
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
  _exit(0);
}

void GtkSaverHost::print_frame_stats() {
#ifdef TOLVI_FRAME_STATS
  stats_.print(stderr);
  std::fprintf(stderr, "frame-stats presents=%llu paints=%llu full-yields=%llu\n",
               static_cast<unsigned long long>(presenter_.presents()),
               static_cast<unsigned long long>(presenter_.paints()),
               static_cast<unsigned long long>(yield_.full_passes()));
  std::fflush(stderr);
#endif
}

gboolean GtkSaverHost::on_timer1(gpointer self) {
  // The first tick runs the phase loop, which returns only once the saver ends.
  static_cast<GtkSaverHost*>(self)->saver_->Timer1_Timer();
  return G_SOURCE_REMOVE;
}

gboolean GtkSaverHost::on_timer2(gpointer self) {
  static_cast<GtkSaverHost*>(self)->saver_->Timer2_Timer();
  return G_SOURCE_CONTINUE;
}

gboolean GtkSaverHost::on_key_press(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkSaverHost*>(self)->saver_->KeyDown();
  return TRUE;
}

gboolean GtkSaverHost::on_button_press(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkSaverHost*>(self)->saver_->MouseDown();
  return TRUE;
}

gboolean GtkSaverHost::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkSaverHost*>(self)->saver_->Unload();
  return TRUE;
}

gboolean GtkSaverHost::on_map(GtkWidget* widget, GdkEvent*, gpointer) {
  // Keys must reach us even where nothing gives the new window the focus.
  gdk_window_focus(gtk_widget_get_window(widget), GDK_CURRENT_TIME);
  return FALSE;
}

}  // namespace

int run_saver_window(Settings& settings, Random& random, bool cursor_hidden,
                     const Services& services) {
  GtkSaverHost host(cursor_hidden);
  Tolvi_A saver(settings, host, services.pictures, random, cursor_hidden);
  host.attach(saver);
  saver.Load();
  gtk_main();
  return 0;
}

}  // namespace tolvi::gtk
