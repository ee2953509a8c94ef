// The saver show inside a window that a screen-saver host owns, on Xlib and
// the GLib main loop (no GTK: nothing of ours is ever mapped).
//
// Supports:
//  - drawing into the host's window, or the (virtual) root when none is named;
//  - no window, cursor, input selection or grab of our own: the window's
//    structure and exposures are all we listen to;
//  - the screen size as the window's size, following its resizes;
//  - the desktop picture from the host's screenshot, else from the root;
//  - ending with status 0, silently, when the window is destroyed (its
//    DestroyNotify, or an error of a request that met it gone) or when the
//    X connection is lost. SIGTERM and SIGINT are handled at start-up.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include "backends/glib/main_loop_yield.h"
#include "backends/glib/saver_timers.h"
#include "backends/posix/prompt_exit.h"
#include "backends/x11/hosted_window.h"
#include "backends/x11/mode_windows.h"
#include "backends/x11/x_error_trap.h"
#include "backends/x11/x_event_source.h"
#include "backends/x11/x_window_presenter.h"
#include "saver/saver_host.h"
#include "saver/saver_screen.h"

namespace tolvi::x11 {

namespace {

constexpr int kEndStatus = 0;
constexpr long kWindowEvents = StructureNotifyMask | ExposureMask;

// A window or pixmap gone under us means the host has ended the show.
int end_on_lost_window(::Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) exit_promptly(kEndStatus);
  return 0;  // nothing else is worth a word on standard error
}

int end_on_lost_connection(::Display*) {
  exit_promptly(kEndStatus);
}

class HostedSaverHost final : public SaverWindow {
 public:
  HostedSaverHost(::Display* display, Window window, const XWindowAttributes& attributes);
  bool attach(Tolvi_A& saver) override {
    saver_ = &saver;
    timers_.attach(saver);
    return true;
  }
  // The phase loop runs inside the main loop until the process ends.
  int run() override {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return kEndStatus;
  }

  int screen_width() override { return attributes_.width; }
  int screen_height() override { return attributes_.height; }
  bool capture_desktop(Surface& out) override {
    return read_desktop_under(display_, window_, attributes_, out);
  }
  void set_window_background(Pixel colour) override { presenter_.set_background(colour); }
  void place_display(int left, int top, int, int) override { presenter_.place(left, top); }
  void present(const Surface& display) override;
  void present_rows(const Surface& display, int top, int bottom) override;
  PixelStorage* display_storage() override { return &presenter_.storage(); }
  void yield() override { yield_.yield(); }
  void enable_timers() override;
  void disable_timer1() override { timers_.disable_timer1(); }
  void show_window() override {}                               // the host's window is shown already
  int32_t show_cursor(int32_t show) override { return show; }  // the host owns the cursor
  [[noreturn]] void end_process() override { exit_promptly(kEndStatus); }

 private:
  void handle(const XEvent& event);

  ::Display* display_;
  Window window_;
  XWindowAttributes attributes_;
  XWindowPresenter presenter_;
  XQueuedEvents queued_;
  glib::MainLoopYield yield_;
  glib::SaverTimers timers_;
  XEventSource events_;
  Tolvi_A* saver_ = nullptr;
};

HostedSaverHost::HostedSaverHost(::Display* display, Window window,
                                 const XWindowAttributes& attributes)
    : display_(display),
      window_(window),
      attributes_(attributes),
      presenter_(display, window, attributes.visual, attributes.depth, attributes.width,
                 attributes.height, &yield_),
      queued_(display),
      yield_(&queued_),
      events_(display, [this](const XEvent& event) { handle(event); }) {}

void HostedSaverHost::present(const Surface& display) {
  present_rows(display, 0, display.height());
}

void HostedSaverHost::present_rows(const Surface& display, int top, int bottom) {
  presenter_.present(display, top, bottom);  // marks the yield where it runs the loop
}

void HostedSaverHost::enable_timers() {
  timers_.enable();
  yield_.mark_dirty();
}

void HostedSaverHost::handle(const XEvent& event) {
  if (event.xany.window != window_) return;
  switch (event.type) {
    case DestroyNotify:
      exit_promptly(kEndStatus);
    case ConfigureNotify:
      if (event.xconfigure.width == attributes_.width &&
          event.xconfigure.height == attributes_.height)
        return;
      attributes_.width = event.xconfigure.width;
      attributes_.height = event.xconfigure.height;
      presenter_.resize(attributes_.width, attributes_.height);
      if (saver_ != nullptr) saver_->Screen_Resized();
      return;
    case Expose:
      if (event.xexpose.count == 0) presenter_.repaint();
      return;
    default:
      return;
  }
}

// The window to draw on and its attributes; none when it does not exist (any more).
bool find_target(::Display* display, const HostedTarget& target, Window& window,
                 XWindowAttributes& attributes) {
  window = target.named ? static_cast<Window>(target.window) : virtual_root(display);
  if (window == None) return false;
  bool found = false;
  {
    XErrorTrap trap(display);
    found = XGetWindowAttributes(display, window, &attributes) != 0 && !trap.failed();
  }
  XSetErrorHandler(end_on_lost_window);
  return found;
}

}  // namespace

Opened<SaverWindow> make_hosted_window(::Display* display, const HostedTarget& target) {
  XSetIOErrorHandler(end_on_lost_connection);
  Window window = None;
  XWindowAttributes attributes{};
  if (!find_target(display, target, window, attributes)) return {nullptr, kEndStatus};
  // Selected before anything is drawn: a window destroyed from now on is seen.
  XSelectInput(display, window, kWindowEvents);
  XSync(display, False);
  return {std::make_unique<HostedSaverHost>(display, window, attributes), kEndStatus};
}

}  // namespace tolvi::x11
