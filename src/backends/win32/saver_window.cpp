// The saver screen on Win32.
//
// Supports:
//  - a popup window captioned "Tolvi_AA", top-most, out of the task bar (a tool
//    window), over the primary monitor; every other monitor is covered by a
//    plain window in the background colour, so no desktop shows beside the show;
//  - Display drawn centred over the background colour (FramePresenter);
//  - Timer1 and Timer2 as SetTimer timers, ticking only through the message loop;
//  - the yield as a PeekMessage/DispatchMessage pass (MessageYield);
//  - any key or button press on any of the windows ending the saver, motion ignored;
//  - the desktop snapshot by StretchBlt from the screen, taken before the window is shown;
//  - the window shown as soon as the first picture's load waits, so input ends the
//    saver during that load too;
//  - the cursor through ShowCursor (hidden by start-up for /s, shown again at the end);
//  - a change of the screen (WM_DISPLAYCHANGE: a new size, a monitor added or
//    removed) re-sizes the window, makes the covers afresh and re-sizes the show
//    (Screen_Resized); the desktop picture is then the one taken before the show;
//  - in /s, losing the activation to another program (WM_ACTIVATEAPP) ends the
//    saver as a key does;
//  - ending at once with status 0.
#include <windows.h>

#include <mmsystem.h>

#include <cstdio>

#include "backends/win32/decoder_process.h"
#include "backends/win32/desktop_capture.h"
#include "backends/win32/frame_presenter.h"
#include "backends/win32/message_yield.h"
#include "backends/win32/mode_windows.h"
#include "backends/win32/monitor_covers.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/window_class.h"
#include "saver/saver_host.h"
#include "saver/saver_screen.h"
#include "startup/main_procedure.h"

namespace tolvi::win32 {

namespace {

constexpr const wchar_t* kWindowClass = L"Tolvi_A";
constexpr UINT_PTR kTimer1 = 1;
constexpr UINT_PTR kTimer2 = 2;
constexpr UINT kTimer1IntervalMs = 1;
constexpr UINT kTimer2IntervalMs = 1000;

class Win32SaverHost final : public SaverWindow {
 public:
  Win32SaverHost();
  // `s_mode`: started with /s, where losing the activation ends the show.
  explicit Win32SaverHost(bool s_mode) : Win32SaverHost() { s_mode_ = s_mode; }
  // The process ends without it in every mode; a test's window goes with its host.
  ~Win32SaverHost() override;
  bool attach(Tolvi_A& saver) override {
    saver_ = &saver;
    return true;
  }
  int run() override {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return 0;
  }

  int screen_width() override { return GetSystemMetrics(SM_CXSCREEN); }
  int screen_height() override { return GetSystemMetrics(SM_CYSCREEN); }
  bool capture_desktop(Surface& out) override {
    return desktop_.take(screen_width(), screen_height(), out);
  }
  void set_window_background(Pixel color) override;
  void place_display(int left, int top, int width, int height) override {
    presenter_.place(left, top, width, height);
  }
  void present(const Surface& display) override;
  void present_rows(const Surface& display, int top, int bottom) override;
  // A yield before the window is shown comes from a load that waits for its
  // picture: the window is shown now, so input reaches it and ends the saver.
  void yield() override {
    if (!shown_) show_window();
    yield_.yield();
  }
  void enable_timers() override;
  void disable_timer1() override { KillTimer(window_, kTimer1); }
  void show_window() override;
  int32_t show_cursor(int32_t show) override { return ShowCursor(show != 0 ? TRUE : FALSE); }
  [[noreturn]] void end_process() override;

  // The window procedure of the saver window and of the covers.
  LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  static HWND create_window();
  void screen_changed();
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HWND window_;
  FramePresenter presenter_;
  MessageYield yield_;
  MonitorCovers covers_;
  DesktopSnapshot desktop_;
  Tolvi_A* saver_ = nullptr;
  bool s_mode_ = false;  // started with /s: losing the activation ends it
  bool shown_ = false;
  ULONGLONG started_ms_ = GetTickCount64();
};

Win32SaverHost* g_host = nullptr;  // the window procedure's way back to the host

Win32SaverHost::Win32SaverHost() : window_(create_window()), presenter_(window_) {}

Win32SaverHost::~Win32SaverHost() {
  if (g_host == this) g_host = nullptr;
  DestroyWindow(window_);
}

HWND Win32SaverHost::create_window() {
  register_window_class(kWindowClass, window_proc);
  return CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kWindowClass,
                         widen(kSaverCaption).c_str(), WS_POPUP, 0, 0,
                         GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

void Win32SaverHost::set_window_background(Pixel color) {
  presenter_.set_background(color);
  covers_.set_background(color);
  SetWindowPos(window_, nullptr, 0, 0, screen_width(), screen_height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32SaverHost::present(const Surface& display) {
  present_rows(display, 0, display.height());
}

void Win32SaverHost::present_rows(const Surface& display, int top, int bottom) {
  presenter_.present(display, top, bottom);
  yield_.mark_dirty();
}

void Win32SaverHost::enable_timers() {
  SetTimer(window_, kTimer1, kTimer1IntervalMs, nullptr);
  SetTimer(window_, kTimer2, kTimer2IntervalMs, nullptr);
}

void Win32SaverHost::show_window() {
  if (shown_) return;
  shown_ = true;
  covers_.show(window_proc);
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  SetFocus(window_);
  UpdateWindow(window_);
  yield_.mark_dirty();
}

void Win32SaverHost::end_process() {
#ifdef TOLVI_FRAME_STATS
  std::fprintf(
      stderr, "frame-stats presents=%llu full-yields=%llu seconds=%.3f drawing=%.3f waiting=%.3f\n",
      static_cast<unsigned long long>(presenter_.presents()),
      static_cast<unsigned long long>(yield_.full_passes()),
      (GetTickCount64() - started_ms_) / 1000.0, presenter_.drawing_seconds(),
      presenter_.waiting_seconds());
  std::fflush(stderr);
#endif
  end_running_decoder();
  ExitProcess(0);
}

LRESULT Win32SaverHost::handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      if (wparam == kTimer1) {
        // The first tick runs the phase loop, which returns only once the saver ends.
        KillTimer(window_, kTimer1);
        if (saver_) saver_->Timer1_Timer();
      } else if (wparam == kTimer2 && saver_) {
        saver_->Timer2_Timer();
      }
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (saver_) saver_->KeyDown();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      if (saver_) saver_->MouseDown();
      return 0;
    case WM_CLOSE:
      if (saver_) saver_->Unload();
      return 0;
    case WM_ACTIVATEAPP:
      // Another program took the activation: keys would go to a window no one sees.
      if (wparam == FALSE && s_mode_ && saver_) saver_->KeyDown();
      return 0;
    case WM_DISPLAYCHANGE:
      screen_changed();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window, &paint);
      if (window == window_)
        presenter_.paint(dc);
      else
        covers_.paint(window, dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The system's own start of a screen saver does not start another.
      if ((wparam & 0xFFF0) == SC_SCREENSAVE) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void Win32SaverHost::screen_changed() {
  SetWindowPos(window_, nullptr, 0, 0, screen_width(), screen_height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (shown_) covers_.rebuild(window_proc);
  InvalidateRect(window_, nullptr, FALSE);
  if (saver_) saver_->Screen_Resized();
}

LRESULT CALLBACK Win32SaverHost::window_proc(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  if (g_host == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return g_host->handle(window, message, wparam, lparam);
}

}  // namespace

std::unique_ptr<SaverWindow> make_saver_window(bool cursor_hidden) {
  timeBeginPeriod(1);  // Sleep and timers to the millisecond
  auto host = std::make_unique<Win32SaverHost>(cursor_hidden);
  g_host = host.get();
  return host;
}

}  // namespace tolvi::win32
