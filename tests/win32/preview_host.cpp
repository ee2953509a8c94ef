// A stand-in for the screen-saver settings page in the end-to-end tests: a
// top-level window with a client area of the given size, whose handle is handed
// to tolvi.scr /p. Commands on standard input, answers on standard output:
//   (start)      prints the window handle in decimal
//   children     prints the number of child windows and the first one's
//                client size, "N W H"
//   close        destroys the window (and with it its children), prints "closed"
//   quit         ends the program
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

BOOL CALLBACK count_child(HWND child, LPARAM data) {
  auto* found = reinterpret_cast<HWND*>(data);
  if (found[0] == nullptr) found[0] = child;
  found[1] = reinterpret_cast<HWND>(reinterpret_cast<INT_PTR>(found[1]) + 1);
  return TRUE;
}

void report_children(HWND host) {
  HWND found[2] = {nullptr, nullptr};
  if (IsWindow(host)) EnumChildWindows(host, count_child, reinterpret_cast<LPARAM>(found));
  RECT client{};
  if (found[0] != nullptr) GetClientRect(found[0], &client);
  std::printf("%d %ld %ld\n", static_cast<int>(reinterpret_cast<INT_PTR>(found[1])), client.right,
              client.bottom);
}

// Handles messages until a line can be read without blocking the window.
bool read_line(char* line, int size) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    DWORD available = 0;
    if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) available = 1;
    if (available > 0) return std::fgets(line, size, stdin) != nullptr;
    Sleep(10);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc > 1 ? std::atoi(argv[1]) : 152;
  const int height = argc > 2 ? std::atoi(argv[2]) : 112;
  RECT frame{0, 0, width, height};
  const DWORD style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
  AdjustWindowRect(&frame, style, FALSE);
  HWND host = CreateWindowExW(0, L"STATIC", L"Preview host", style, 100, 100,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  std::printf("%lu\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(host)));
  std::fflush(stdout);
  char line[64];
  while (read_line(line, sizeof line)) {
    if (std::strncmp(line, "children", 8) == 0) report_children(host);
    if (std::strncmp(line, "close", 5) == 0) {
      DestroyWindow(host);
      std::printf("closed\n");
    }
    if (std::strncmp(line, "quit", 4) == 0) break;
    std::fflush(stdout);
  }
  return 0;
}
