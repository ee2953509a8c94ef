// The settings dialog's window messages on Win32: painting the form with its
// texts, the mouse forwarded to the form, the bar and the list's
// notifications, and the pointer shown over each control.
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "backends/win32/dialog_host_win32.h"
#include "backends/win32/dialog_scale_win32.h"
#include "backends/win32/wide_text.h"
#include "settings_dialog/settings_dialog.h"

namespace tolvi::win32 {

namespace {

// A Pixel has red in bits 16 to 23, a COLORREF has it in the lowest byte: 0x00FF8000 becomes
// 0x000080FF.
COLORREF colorref(Pixel p) {
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

}  // namespace

LRESULT Win32DialogHost::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole client area
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      mouse_down(lparam);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      mouse_up();
      return 0;
    case WM_SETCURSOR:
      // Only the client area is handled here; over the frame the default procedure shows the
      // sizing arrows.
      if (LOWORD(lparam) == HTCLIENT && set_cursor(reinterpret_cast<HWND>(wparam))) return TRUE;
      break;
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lparam) == bar_) scrolled(wparam);
      return 0;
    case WM_COMMAND:
      command(wparam, lparam);
      return 0;
    case WM_CLOSE:
      // The message stops here, because the default procedure would destroy the window; what
      // closing means is left to the form.
      if (form()) form()->close_box();
      return 0;
    case WM_DPICHANGED:
      dpi_changed(wparam, lparam);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

void Win32DialogHost::invalidate(const Rect& area) {
  // Marked even without a window, so that the first paint draws the form's latest state.
  canvas_dirty_ = true;
  if (!window_) return;
  const RECT r = scaled(area);
  InvalidateRect(window_, &r, FALSE);
}

void Win32DialogHost::paint() {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even when there is no canvas to show; otherwise the area would
  // stay invalid and WM_PAINT would keep coming.
  HDC dc = BeginPaint(window_, &ps);
  if (canvas_dib_ && canvas_dib_->valid()) {
    if (canvas_dirty_) FormHost::paint(canvas_);
    canvas_dirty_ = false;
    // GDI may still hold batched drawing on this bitmap, such as the last paint's texts; it must
    // finish before the pixels are written directly.
    GdiFlush();
    // Repeated on each paint even if the form is unchanged: it wipes the old texts, which would
    // otherwise be drawn over themselves.
    scale_up(std::as_const(canvas_), scale_, canvas_dib_->bits());
    draw_texts(canvas_dib_->dc());
    const RECT& r = ps.rcPaint;
    // The finished picture reaches the screen in one copy, limited to the damaged rectangle, so no
    // half-drawn state shows.
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, canvas_dib_->dc(), r.left, r.top,
           SRCCOPY);
  }
  EndPaint(window_, &ps);
}

void Win32DialogHost::draw_texts(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  const HGDIOBJ old = SelectObject(dc, font_);
  for (const TextRun& run : texts()) {
    SelectObject(dc, run.underlined ? link_font_ : font_);
    SetTextColor(dc, colorref(run.color));
    const std::wstring text = widen(run.text);
    const int length = static_cast<int>(text.size());
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), length, &size);
    // Placed in design units, drawn at the scale.
    const TextOrigin at =
        text_origin(run, (size.cx + scale_ / 2) / scale_, (size.cy + scale_ / 2) / scale_);
    // Floor rounds the same way on both sides of zero: -0.5 goes to -1, where a plain cast would
    // give 0.
    const int x = static_cast<int>(std::floor(at.x * scale_));
    const int y = static_cast<int>(std::floor(at.y * scale_));
    const RECT box = scaled(run.box);
    ExtTextOutW(dc, x, y, run.clip ? ETO_CLIPPED : 0, &box, text.c_str(), static_cast<UINT>(length),
                nullptr);
  }
  SelectObject(dc, old);
}

// --- Mouse ---

void Win32DialogHost::mouse_down(LPARAM lparam) {
  SetCapture(window_);  // the release comes here wherever the pointer is then
  // Client pixels become design units, the form table's measure: x = 301 at scale 2 is 150.
  press_at(GET_X_LPARAM(lparam) / scale_, GET_Y_LPARAM(lparam) / scale_);
}

void Win32DialogHost::mouse_up() {
  // The capture may have passed to another window since the press, and is then not ours to
  // release.
  if (GetCapture() == window_) ReleaseCapture();
  release_press();
}

// --- The bar and the list ---

void Win32DialogHost::scrolled(WPARAM wparam) {
  // The control only reports what the user asks for; its thumb stays put until SetScrollPos below
  // moves it.
  const int value = bar_value();
  int next = value;
  switch (LOWORD(wparam)) {
    case SB_LINELEFT:
      next -= kIntervalSmallStep;
      break;
    case SB_LINERIGHT:
      next += kIntervalSmallStep;
      break;
    case SB_PAGELEFT:
      next -= kIntervalLargeStep;
      break;
    case SB_PAGERIGHT:
      next += kIntervalLargeStep;
      break;
    case SB_LEFT:
      next = kIntervalMin;
      break;
    case SB_RIGHT:
      next = kIntervalMax;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // The message carries the position in 16 bits, read as signed, so the bar's range has to fit
      // in a short.
      next = static_cast<short>(HIWORD(wparam));
      break;
    default:
      return;
  }
  next = std::clamp(next, kIntervalMin, kIntervalMax);
  // Letting go of the thumb usually repeats the last tracked position, which must not reach the
  // form a second time.
  if (next == value) return;
  SetScrollPos(bar_, SB_CTL, next, TRUE);
  if (form()) form()->HS_Change(next);
}

void Win32DialogHost::command(WPARAM wparam, LPARAM lparam) {
  if (reinterpret_cast<HWND>(lparam) != list_ || HIWORD(wparam) != LBN_SELCHANGE) return;
  if (form()) form()->List_1_Click();
}

// --- Pointers ---

HCURSOR Win32DialogHost::cursor(PointerKind kind) const {
  switch (kind) {
    case PointerKind::kWait:
      return cursors_.wait;
    case PointerKind::kLink:
      // A picture pointer that could not be made falls back to the arrow.
      return cursors_.link ? cursors_.link : cursors_.arrow;
    case PointerKind::kDialog:
      return cursors_.dialog ? cursors_.dialog : cursors_.arrow;
    default:
      return cursors_.arrow;
  }
}

bool Win32DialogHost::set_cursor(HWND over) {
  // The list has one pointer for its whole area; the window and the bar are looked up by position
  // in the form.
  if (over == list_) {
    SetCursor(cursor(list_pointer()));
    return true;
  }
  if (over != window_ && over != bar_) return false;
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(window_, &p);
  SetCursor(cursor(pointer_at(p.x / scale_, p.y / scale_)));
  return true;
}

// Windows asks for a pointer when the mouse moves, so a change under a resting mouse is applied
// here. Over windows outside the dialog the pointer is left alone.
void Win32DialogHost::pointers_changed() {
  if (!window_) return;
  POINT p{};
  if (!GetCursorPos(&p)) return;
  HWND over = WindowFromPoint(p);
  if (over == window_ || IsChild(window_, over)) set_cursor(over);
}

}  // namespace tolvi::win32
