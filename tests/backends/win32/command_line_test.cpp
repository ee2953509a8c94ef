/*
 * Checks how the arguments are cut from a raw command line, and how a window handle written in
 * them becomes an owner window. The cutting is tried first without the program's path, then with a
 * fixed list of its spellings, and last with the spellings the running test program reports for
 * itself. The handle checks pass decimal text to dialog_owner and end with a real window made for
 * the purpose.
 */
#include "backends/win32/command_line.h"

#include "backends/win32/decoder_process.h"
#include "backends/win32/window_handle.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

namespace tolvi::win32 {
namespace {

TEST(ArgumentTail, IsTheCommandLineAfterTheProgramName) {
  // Without known names, an opening quote ends the name at the next quote, even with no blank
  // after it; otherwise the first blank or tab ends it. An unclosed quote takes in the rest, so
  // its tail is empty.
  const struct {
    const wchar_t* command_line;
    const wchar_t* tail;
  } cases[] = {
      {LR"("C:\Windows\System32\tolvi.scr" /s)", L"/s"},
      {LR"(C:\Windows\System32\tolvi.scr /p 1234)", L"/p 1234"},
      {LR"("C:\My Pictures\tolvi.scr"   /c:5678)", L"/c:5678"},
      {LR"("C:\tolvi.scr"/s)", L"/s"},
      {L"tolvi.scr\t-s", L"-s"},
      {L"tolvi.scr /p 12 34", L"/p 12 34"},  // blanks inside the arguments stay
      {L"tolvi.scr", L""},
      {LR"("C:\unclosed quote)", L""},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(argument_tail(c.command_line), c.tail) << c.command_line;
  EXPECT_EQ(argument_tail(nullptr), L"");
}

TEST(ArgumentTail, SkipsTheProgramsOwnPathWholeQuotedOrNotLongOrShort) {
  // Fixed spellings, long and short, keep the result independent of where the test program itself
  // lies.
  const std::vector<std::wstring> names = {LR"(C:\Program Files\Tolvi\tolvi.scr)",
                                           LR"(C:\PROGRA~1\Tolvi\tolvi.scr)"};
  // A known name is matched whole and without regard to case, so its inner blank does not end it.
  // The match must end where the name does: tolvi.scrx is no match, so the first blank cuts after
  // C:\Program and the tail starts at Files.
  const struct {
    const wchar_t* command_line;
    const wchar_t* tail;
  } cases[] = {
      {LR"(C:\Program Files\Tolvi\tolvi.scr /s)", L"/s"},
      {LR"(c:\program files\tolvi\TOLVI.SCR /p 1234)", L"/p 1234"},
      {LR"("C:\Program Files\Tolvi\tolvi.scr" /c:5678)", L"/c:5678"},
      {LR"(C:\PROGRA~1\Tolvi\tolvi.scr /s)", L"/s"},
      {LR"("C:\PROGRA~1\Tolvi\tolvi.scr"/s)", L"/s"},
      {LR"(C:\Program Files\Tolvi\tolvi.scr)", L""},
      // Not this program's path: the runtime's rule.
      {LR"(C:\Program Files\Tolvi\tolvi.scrx /s)", LR"(Files\Tolvi\tolvi.scrx /s)"},
      {LR"(tolvi.scr /s)", L"/s"},
      {LR"("C:\Other\tolvi.scr" /s)", L"/s"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(argument_tail(c.command_line, names), c.tail) << c.command_line;
}

TEST(ArgumentTail, ThisProgramsNamesStartWithItsFullPath) {
  const std::vector<std::wstring> names = this_program_names();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), this_program_path());
  EXPECT_EQ(argument_tail((L"\"" + names.front() + L"\" /s").c_str(), names), L"/s");
}

TEST(WindowHandles, AreWidenedWithTheirSignAsWindowsDoes) {
  EXPECT_EQ(reinterpret_cast<uintptr_t>(window_from_value(0x1234)), uintptr_t{0x1234});
  // The top bit of 0x80001234 is set, so as a signed 32-bit value it is negative, and a 64-bit
  // handle becomes 0xFFFFFFFF80001234.
  EXPECT_EQ(reinterpret_cast<intptr_t>(window_from_value(0x80001234u)),
            intptr_t{static_cast<int32_t>(0x80001234u)});
  EXPECT_EQ(dialog_owner("/c"), nullptr);
  EXPECT_EQ(dialog_owner("/c:0"), nullptr);
  EXPECT_EQ(dialog_owner("/c:12345"), nullptr);  // no such window
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  // Windows handles carry only 32 significant bits, so the cut value still names the window once
  // it is widened again.
  const auto value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
  EXPECT_EQ(dialog_owner("/c:" + std::to_string(value)), window);
  EXPECT_EQ(dialog_owner("/C:" + std::to_string(value)), window);
  DestroyWindow(window);
}

}  // namespace
}  // namespace tolvi::win32
