// The contract suites on the Win32 back end's services, under Wine: Win32 files
// and settings in Unicode paths, pictures decoded in tolvi.scr's own decoder
// process, the instance test by caption (FindWindow), and the saver window read
// back from the screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "backends/win32/isolated_loader.h"
#include "backends/win32/mode_windows.h"
#include "backends/win32/ole_picture_loader.h"
#include "backends/win32/settings_place.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_file_system.h"
#include "built_path.h"
#include "file_system_contract.h"
#include "instance_contract.h"
#include "picture_loader_contract.h"
#include "saver_window_contract.h"
#include "temp_folder.h"

namespace tolvi::contract {
namespace {

using win32::testing::windows_path;

class Win32Rig {
 public:
  // FindFirstFile's own matching: short names under Windows, none under Wine.
  static constexpr bool kShortNameMatching = false;

  ~Win32Rig() { end_other_instance(); }

  FileSystem& files() { return win32::win32_file_system(); }
  SettingsStorage& storage() { return win32::win32_settings_storage(); }
  std::unique_ptr<PictureLoader> loader() {
    return std::make_unique<win32::IsolatedLoader>(windows_path(TOLVI_SCR_PATH));
  }
  bool from_bytes(std::span<const uint8_t> bytes, Surface& out) {
    return win32::load_picture_bytes(bytes, out);
  }
  std::string folder() const { return folder_.path(); }
  std::string path(const std::string& name) const { return folder_.file(name); }
  std::string write(const std::string& name, const std::string& bytes) {
    return folder_.write(name, bytes);
  }
  void remove(const std::string& name) { DeleteFileW(win32::widen(path(name)).c_str()); }

  bool instance_running(const char* caption) {
    return FindWindowW(nullptr, win32::widen(caption).c_str()) != nullptr;
  }
  // The window's caption is the claim: there is nothing more to take.
  bool claim_instance(const char*) { return true; }
  // A top-level window with this caption, as another instance shows one.
  void start_other_instance(const char* caption) {
    other_ = CreateWindowExW(0, L"STATIC", win32::widen(caption).c_str(), WS_POPUP, 0, 0, 10, 10,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other_, nullptr);
  }
  void end_other_instance() {
    if (other_ != nullptr) DestroyWindow(other_);
    other_ = nullptr;
  }

 private:
  win32::testing::TempFolder folder_;
  HWND other_ = nullptr;
};

class Win32SaverRig {
 public:
  std::unique_ptr<SaverWindow> open() { return win32::make_saver_window(false); }
  Pixel pixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return rgb(GetRValue(c), GetGValue(c), GetBValue(c));
  }
  // Runs the thread's messages while waiting, at most 5 s.
  bool wait_until(const std::function<bool()>& done) {
    const ULONGLONG end = GetTickCount64() + 5000;
    for (;;) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (done()) return true;
      if (GetTickCount64() > end) return false;
      Sleep(5);
    }
  }
  // `call` runs from the message loop, as a timer tick would.
  void from_the_loop(std::function<void()> call) {
    pending() = std::move(call);
    SetTimer(nullptr, 0, 1, run_pending);
  }

 private:
  static std::function<void()>& pending() {
    static std::function<void()> call;
    return call;
  }
  static void CALLBACK run_pending(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    std::function<void()> call = std::move(pending());
    pending() = nullptr;
    if (call) call();
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, SaverWindowContract, ::testing::Types<Win32SaverRig>);

using Rigs = ::testing::Types<Win32Rig>;
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, PictureLoaderContract, Rigs);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, FileSystemContract, Rigs);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, SettingsStorageContract, Rigs);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, InstanceContract, Rigs);

}  // namespace
}  // namespace tolvi::contract
