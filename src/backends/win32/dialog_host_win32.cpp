/*
 * Creates the dialog window with its list and scroll bar, runs the modal loop, and answers the
 * form's requests with Win32 calls. The window procedure finds the host through the window's user
 * data and passes messages to handle(), which calls into the form; the form calls back through the
 * overridden methods here. Control positions stay in design units and are multiplied by scale_ on
 * their way to Windows, so a new scale only needs apply_scale() again. The child controls have to
 * exist before apply_scale() first runs.
 */
#include "backends/win32/dialog_host_win32.h"

#include <utility>

#include "backends/win32/decoder_process.h"
#include "backends/win32/dialog_font_win32.h"
#include "backends/win32/dialog_scale_win32.h"
#include "backends/win32/dialog_services_win32.h"
#include "backends/win32/message_yield.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/window_class.h"
#include "settings_dialog/settings_dialog.h"
#include "settings_dialog/skin.h"
#include "startup/main_procedure.h"

namespace tolvi::win32 {

namespace {

constexpr const wchar_t* kWindowClass = L"Tolvi_P";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr int kListId = 1;
constexpr int kBarId = 2;

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* host = reinterpret_cast<Win32DialogHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // While CreateWindowExW is still running, window_ is null, so the creation messages take the
  // default path and never reach a half-built host.
  if (!host || !host->window()) return DefWindowProcW(window, message, wparam, lparam);
  return host->handle(message, wparam, lparam);
}

}  // namespace

Win32DialogHost::Win32DialogHost(HWND owner, AnimateRectsFn animate)
    : DialogWindow(asset_opaque(kTextureAsset), state_pictures()),
      animate_(animate),
      owner_(owner) {
  cursors_ = load_dialog_cursors();
  create_window();
}

Win32DialogHost::~Win32DialogHost() {
  // The dialog goes before its hidden owner, since destroying an owner also destroys the windows
  // it owns. The fonts follow once the list that uses them is gone.
  if (window_) DestroyWindow(window_);
  if (hidden_owner_) DestroyWindow(owner_);
  for (HFONT f : {font_, link_font_}) {
    if (f) DeleteObject(f);
  }
  destroy_dialog_cursors(cursors_);
}

void Win32DialogHost::create_window() {
  register_window_class(kWindowClass, window_proc);
  // Owned windows stay out of the task bar; without an owner of our own, a hidden one owns it.
  if (!owner_) {
    owner_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    hidden_owner_ = true;
  }
  HWND made = CreateWindowExW(0, kWindowClass, widen(kDialogCaption).c_str(), kWindowStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, kClientWidth, kClientHeight, owner_,
                              nullptr, GetModuleHandleW(nullptr), this);
  // From here on window_proc hands messages to handle().
  window_ = made;
  if (!window_) return;
  // The order matters: apply_scale() moves the children and gives the list its font, and the link
  // is measured with the font and scale set there.
  create_children();
  apply_scale(whole_scale(window_dpi(window_)));
  size_link_to_text();
}

RECT Win32DialogHost::scaled(const Rect& r) const {
  return {r.left * scale_, r.top * scale_, (r.left + r.width) * scale_,
          (r.top + r.height) * scale_};
}

// Runs at creation and again when the whole factor changes. Whatever depends on the scale is
// rebuilt from design-unit values, so repeated changes add up no rounding error.
void Win32DialogHost::apply_scale(int scale) {
  scale_ = scale;
  for (HFONT f : {font_, link_font_}) {
    if (f) DeleteObject(f);
  }
  font_ = create_dialog_font(false, scale_);
  link_font_ = create_dialog_font(true, scale_);
  // paint() writes kClientWidth x kClientHeight pixels enlarged by scale_ into this section, so
  // its size must change together with scale_.
  canvas_dib_ = std::make_unique<DibSection>(kClientWidth * scale_, kClientHeight * scale_);
  canvas_dirty_ = true;
  for (const auto& [control, id] : {std::pair{list_, ControlId::List_1}, {bar_, ControlId::HS}}) {
    const RECT r = scaled(state(id).rect);
    MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  // WM_SETFONT passes the handle without its ownership; the host still deletes font_.
  SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  SendMessageW(list_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(list_extent_ * scale_), 0);
  InvalidateRect(window_, nullptr, FALSE);
}

void Win32DialogHost::dpi_changed(WPARAM wparam, LPARAM lparam) {
  const int scale = whole_scale(HIWORD(wparam));
  const auto* suggested = reinterpret_cast<const RECT*>(lparam);
  // The factor often stays the same: going from 96 to 120 dpi keeps it at 1, and only the frame is
  // fitted again.
  if (scale != scale_) apply_scale(scale);
  RECT r{0, 0, kClientWidth * scale_, kClientHeight * scale_};
  AdjustWindowRectEx(&r, kWindowStyle, FALSE, 0);
  // Only the corner of the suggested rectangle is used. Its size follows the exact dpi, while this
  // window's client area must be a whole multiple of the design size.
  const int left = suggested != nullptr ? suggested->left : 0;
  const int top = suggested != nullptr ? suggested->top : 0;
  SetWindowPos(window_, nullptr, left, top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32DialogHost::create_children() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const Rect l = state(ControlId::List_1).rect;
  list_ =
      CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                      WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_SORT | LBS_NOTIFY |
                          LBS_NOINTEGRALHEIGHT,
                      l.left, l.top, l.width, l.height, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
  const Rect b = state(ControlId::HS).rect;
  bar_ = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | SBS_HORZ,
                         b.left, b.top, b.width, b.height, window_,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBarId)), instance, nullptr);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
  info.nMin = kIntervalMin;
  info.nMax = kIntervalMax;
  // With a page of 0 the thumb can reach nMax itself; a larger page would lower the highest
  // position.
  info.nPage = 0;
  info.nPos = kIntervalMin;
  SetScrollInfo(bar_, SB_CTL, &info, FALSE);
}

// The link is sized to its text, so only the address itself takes the mouse.
void Win32DialogHost::size_link_to_text() {
  ControlState& link = state(ControlId::lbl_URL);
  const std::wstring text = widen(link.text);
  HDC dc = GetDC(window_);
  HGDIOBJ old = SelectObject(dc, link_font_);
  SIZE size{};
  if (GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size) &&
      size.cx > 0) {
    // Rounded up so that the scaled rectangle covers the whole text: 101 pixels at scale 2 give 51
    // units, which are 102 pixels again.
    link.rect.width = (size.cx + scale_ - 1) / scale_;  // in design units
  }
  SelectObject(dc, old);
  ReleaseDC(window_, dc);
}

void Win32DialogHost::run_modal() {
  // A form that unloaded itself while loading is never shown.
  if (unloaded_ || !window_) return;
  // An owner that was already disabled is not noted here, so enable_owner() will not enable it by
  // mistake.
  owner_disabled_ = !hidden_owner_ && IsWindowEnabled(owner_);
  if (owner_disabled_) EnableWindow(owner_, FALSE);
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  MSG msg;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
  while (!unloaded_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  enable_owner();
}

void Win32DialogHost::enable_owner() {
  // Before the dialog goes, so that the activation returns to the owner; and before
  // the process ends, which leaves another program's window as it is.
  if (owner_disabled_) EnableWindow(owner_, TRUE);
  owner_disabled_ = false;
}

// --- Window ---

void Win32DialogHost::place_window(int client_width, int client_height) {
  // The rectangle starts as the client area and grows by the frame, so the outer size is what gets
  // centred on the primary screen: 600 wide on 1920 gives a left edge of 660.
  RECT r{0, 0, client_width * scale_, client_height * scale_};
  AdjustWindowRectEx(&r, kWindowStyle, FALSE, 0);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

ScreenRect Win32DialogHost::window_rect() {
  RECT r{};
  GetWindowRect(window_, &r);
  return {r.left, r.top, r.right, r.bottom};
}

std::optional<ScreenPoint> Win32DialogHost::cursor_pos() {
  POINT p{};
  if (!GetCursorPos(&p)) return std::nullopt;
  return ScreenPoint{p.x, p.y};
}

void Win32DialogHost::animate_rects(const ScreenRect& from, const ScreenRect& to) {
  zoom(window_, from, to, animate_);
}

// Hides the window but leaves it to the destructor to destroy, so a message handler that led here
// can still return through a live window.
void Win32DialogHost::unload() {
  unloaded_ = true;
  enable_owner();
  ShowWindow(window_, SW_HIDE);
  PostMessageW(window_, WM_NULL, 0, 0);  // wakes the modal loop to see it
}

// ExitProcess does not unwind the stack, so the destructor will not run; the owner and the decoder
// have to be dealt with before it.
void Win32DialogHost::end_process() {
  enable_owner();
  end_running_decoder();
  ExitProcess(0);
}

// --- List ---

void Win32DialogHost::list_clear() {
  SendMessageW(list_, LB_RESETCONTENT, 0, 0);
}

void Win32DialogHost::list_add(const std::string& name) {
  const std::wstring wide = widen(name);
  SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

int Win32DialogHost::list_count() {
  const LRESULT n = SendMessageW(list_, LB_GETCOUNT, 0, 0);
  return n == LB_ERR ? 0 : static_cast<int>(n);
}

std::optional<std::string> Win32DialogHost::list_selected() {
  const LRESULT index = SendMessageW(list_, LB_GETCURSEL, 0, 0);
  if (index == LB_ERR) return std::nullopt;
  const LRESULT length = SendMessageW(list_, LB_GETTEXTLEN, index, 0);
  if (length == LB_ERR) return std::nullopt;
  // LB_GETTEXT also writes a terminator, hence one character more than the length; the resize
  // below drops it again.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(list_, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return narrow(text);
}

void Win32DialogHost::list_set_horizontal_extent(int pixels) {
  // Kept unscaled so that apply_scale() can send it again at another factor.
  list_extent_ = pixels;
  SendMessageW(list_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(pixels * scale_), 0);
}

// --- Bar ---

void Win32DialogHost::set_bar_value(int value) {
  // A value out of range is ignored, not clamped. Ignoring the current value also ends the
  // recursion when HS_Change sets the same value again.
  if (value < kIntervalMin || value > kIntervalMax || value == bar_value()) return;
  SetScrollPos(bar_, SB_CTL, value, TRUE);
  // SetScrollPos sends no WM_HSCROLL, so the form is told directly.
  if (form()) form()->HS_Change(value);
}

int Win32DialogHost::bar_value() {
  return GetScrollPos(bar_, SB_CTL);
}

// --- Services ---

std::array<int32_t, 16> Win32DialogHost::system_colors() {
  std::array<int32_t, 16> colors{};
  for (int k = 0; k < 16; ++k) colors[static_cast<std::size_t>(k)] = GetSysColor(k);
  return colors;
}

std::optional<int32_t> Win32DialogHost::choose_color(const std::array<int32_t, 16>& custom) {
  // The namespace is needed: the plain name would find this member, which takes other arguments.
  return win32::choose_color(window_, custom);
}

bool Win32DialogHost::open_link(const std::string& address) {
  return open_address(window_, address);
}

std::string Win32DialogHost::choose_folder(const std::string& title) {
  return browse_for_folder(window_, title);
}

void Win32DialogHost::message_box(const std::string& text) {
  win32::message_box(window_, text);
}

void Win32DialogHost::yield() {
  dispatch_pending();
}

}  // namespace tolvi::win32
