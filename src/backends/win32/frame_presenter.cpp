#include "backends/win32/frame_presenter.h"

#include <dwmapi.h>

#include <algorithm>
#include <cmath>

#include "backends/win32/dib_section.h"
#include "backends/win32/message_yield.h"

namespace tolvi::win32 {

namespace {

// A refresh rate of 0 or 1 is the system's "default": take the common 60 Hz.
constexpr int kDefaultRefreshHz = 60;
// DwmFlush returns at a composition; a frame is taken as paced when at most
// this much short of the minimum period.
constexpr double kPeriodSlack = 0.002;
constexpr double kShortestFlush = 0.001;

COLORREF colorref_of(Pixel p) {
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool composition_enabled() {
  BOOL enabled = FALSE;
  return SUCCEEDED(DwmIsCompositionEnabled(&enabled)) && enabled;
}

}  // namespace

FramePresenter::FramePresenter(HWND window) : window_(window) {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  ticks_per_second_ = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
  HDC dc = GetDC(window_);
  const int hz = GetDeviceCaps(dc, VREFRESH);
  ReleaseDC(window_, dc);
  const double refresh = 1.0 / (hz > 1 ? hz : kDefaultRefreshHz);
  period_ = std::max(refresh, 1.0 / kMaxFramesPerSecond);
  set_background(0);
}

FramePresenter::~FramePresenter() {
  if (background_) DeleteObject(background_);
}

void FramePresenter::set_background(Pixel color) {
  if (background_) DeleteObject(background_);
  background_ = CreateSolidBrush(colorref_of(color));
  placement_changed_ = true;
}

void FramePresenter::place(int left, int top, int width, int height) {
  const RECT next{left, top, left + width, top + height};
  if (EqualRect(&next, &placed_)) return;
  placed_ = next;
  placement_changed_ = true;
}

void FramePresenter::present(const Surface& frame, int top, int bottom) {
  const double began = now_seconds();
  const bool rows_only = shows_last_ && !placement_changed_ && last_ == &frame &&
                         last_width_ == frame.width() && last_height_ == frame.height();
  HDC dc = GetDC(window_);
  if (placement_changed_) fill_around(dc);
  if (rows_only) {
    draw_surface_rows(dc, placed_.left, placed_.top, frame, top, bottom);
  } else {
    draw_frame(dc, frame);
  }
  ReleaseDC(window_, dc);
  last_ = &frame;
  last_stamp_ = frame.stamp();
  last_width_ = frame.width();
  last_height_ = frame.height();
  shows_last_ = true;
  ++presents_;
  const double drawn = now_seconds();
  wait_for_display();
  drawing_seconds_ += drawn - began;
  waiting_seconds_ += now_seconds() - drawn;
}

void FramePresenter::paint(HDC dc) {
  fill_around(dc);
  if (last_ == nullptr) return;
  // Only a whole frame: once the renderer has drawn into Display again, the frame
  // area waits in the background colour for the next present.
  if (last_->stamp() == last_stamp_) {
    draw_frame(dc, *last_);
    return;
  }
  FillRect(dc, &placed_, background_);
  shows_last_ = false;  // the next present draws its frame whole
}

void FramePresenter::draw_frame(HDC dc, const Surface& frame) {
  draw_surface(dc, placed_.left, placed_.top, frame);
}

// The window's area outside the frame, in the background colour.
void FramePresenter::fill_around(HDC dc) {
  placement_changed_ = false;
  RECT client{};
  GetClientRect(window_, &client);
  HRGN around = CreateRectRgnIndirect(&client);
  HRGN frame = CreateRectRgnIndirect(&placed_);
  CombineRgn(around, around, frame, RGN_DIFF);
  FillRgn(dc, around, background_);
  DeleteObject(frame);
  DeleteObject(around);
}

double FramePresenter::now_seconds() const {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(ticks_per_second_);
}

// Runs pending messages until `due`, sleeping in between; a message that
// arrives wakes the wait at once.
void FramePresenter::wait_until(double due) {
  for (;;) {
    dispatch_pending();
    const double left = due - now_seconds();
    if (left <= 0) return;
    const auto ms = static_cast<DWORD>(std::ceil(left * 1000.0));
    MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

void FramePresenter::wait_for_display() {
  GdiFlush();
  const double due = last_present_ + period_;
  bool paced = composition_enabled();
  while (paced && now_seconds() < due - kPeriodSlack) {
    // A flush that returns at once (nothing to compose) paces nothing: sleep instead.
    const double before = now_seconds();
    paced = SUCCEEDED(DwmFlush()) && now_seconds() - before >= kShortestFlush;
    dispatch_pending();
  }
  if (!paced) wait_until(due);
  // A wait that overslept a little keeps the cadence; a late frame starts a new one.
  const double after = now_seconds();
  last_present_ = after >= due && after - due < period_ ? due : after;
}

}  // namespace tolvi::win32
