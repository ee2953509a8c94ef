// A stand-in for the screen-saver settings page in the end-to-end tests: a
// top-level window with a client area of the given size, whose handle is handed
// to tolvi.scr /p.
//   preview-host [WIDTH HEIGHT [CAPTION]]
//   preview-host --display WIDTH HEIGHT   sets the display mode, prints the result
//                                         (0: done) and ends, with no window
//   preview-host --monitors   prints "L T R B P" for each monitor (P: 1 for the
//                             primary) and ends, with no window
// Prints the window handle in decimal, then answers commands on standard input:
//   children   prints "N W H": the number of child windows and the first one's client size
//   close      destroys the window (and with it its children), prints "closed"
//   activate   brings the window to the foreground, prints "active"
//   owned      prints "E N": 1 when the window is enabled, and how many windows
//              of any program it owns
//   quit       ends the program
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr UINT kCommand = WM_APP + 1;
enum Command : WPARAM { kChildren, kClose, kActivate, kOwned, kQuit };

BOOL CALLBACK count_child(HWND child, LPARAM data) {
  auto* found = reinterpret_cast<std::pair<HWND, int>*>(data);
  if (found->first == nullptr) found->first = child;
  ++found->second;
  return TRUE;
}

BOOL CALLBACK count_owned(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<std::pair<HWND, int>*>(data);
  if (GetWindow(window, GW_OWNER) == found->first) ++found->second;
  return TRUE;
}

void report_owned(HWND host) {
  std::pair<HWND, int> found{host, 0};
  EnumWindows(count_owned, reinterpret_cast<LPARAM>(&found));
  std::printf("%d %d\n", IsWindowEnabled(host) ? 1 : 0, found.second);
  std::fflush(stdout);
}

void report_children(HWND host) {
  std::pair<HWND, int> found{nullptr, 0};
  if (IsWindow(host)) EnumChildWindows(host, count_child, reinterpret_cast<LPARAM>(&found));
  RECT client{};
  if (found.first != nullptr) GetClientRect(found.first, &client);
  std::printf("%d %ld %ld\n", found.second, client.right, client.bottom);
  std::fflush(stdout);
}

// Reads commands on its own thread, so the window's thread keeps handling messages.
DWORD WINAPI read_commands(void* main_thread) {
  const DWORD thread = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(main_thread));
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    if (std::strncmp(line, "children", 8) == 0) PostThreadMessageW(thread, kCommand, kChildren, 0);
    if (std::strncmp(line, "close", 5) == 0) PostThreadMessageW(thread, kCommand, kClose, 0);
    if (std::strncmp(line, "activate", 8) == 0) PostThreadMessageW(thread, kCommand, kActivate, 0);
    if (std::strncmp(line, "owned", 5) == 0) PostThreadMessageW(thread, kCommand, kOwned, 0);
    if (std::strncmp(line, "quit", 4) == 0) break;
  }
  PostThreadMessageW(thread, kCommand, kQuit, 0);
  return 0;
}

std::wstring argument(int index, const wchar_t* fallback) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring value = args != nullptr && index < count ? args[index] : fallback;
  LocalFree(args);
  return value;
}

}  // namespace

// Sets the display mode to width x height; the result of ChangeDisplaySettingsExW.
long change_display(int width, int height) {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  return ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr);
}

BOOL CALLBACK print_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;
  const RECT& r = info.rcMonitor;
  std::printf("%ld %ld %ld %ld %d\n", r.left, r.top, r.right, r.bottom,
              (info.dwFlags & MONITORINFOF_PRIMARY) ? 1 : 0);
  return TRUE;
}

int main() {
  if (argument(1, L"") == L"--monitors") {
    EnumDisplayMonitors(nullptr, nullptr, print_monitor, 0);
    std::fflush(stdout);
    return 0;
  }
  if (argument(1, L"") == L"--display") {
    const int width = std::wcstol(argument(2, L"0").c_str(), nullptr, 10);
    const int height = std::wcstol(argument(3, L"0").c_str(), nullptr, 10);
    std::printf("%ld\n", change_display(width, height));
    return 0;
  }
  const int width = std::wcstol(argument(1, L"152").c_str(), nullptr, 10);
  const int height = std::wcstol(argument(2, L"112").c_str(), nullptr, 10);
  const std::wstring caption = argument(3, L"Preview host");
  const DWORD style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
  HWND host = CreateWindowExW(0, L"STATIC", caption.c_str(), style, 100, 100, width, height,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  std::printf("%lu\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(host)));
  std::fflush(stdout);
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0,
               PM_NOREMOVE);  // the thread's queue exists before the reader posts
  const auto self = reinterpret_cast<void*>(static_cast<UINT_PTR>(GetCurrentThreadId()));
  CloseHandle(CreateThread(nullptr, 0, read_commands, self, 0, nullptr));
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.hwnd == nullptr && msg.message == kCommand) {
      if (msg.wParam == kQuit) break;
      if (msg.wParam == kChildren) report_children(host);
      if (msg.wParam == kOwned) report_owned(host);
      if (msg.wParam == kActivate) {
        SetForegroundWindow(host);
        std::printf("active\n");
        std::fflush(stdout);
      }
      if (msg.wParam == kClose) {
        DestroyWindow(host);
        std::printf("closed\n");
        std::fflush(stdout);
      }
      continue;
    }
    DispatchMessageW(&msg);
  }
  return 0;
}
