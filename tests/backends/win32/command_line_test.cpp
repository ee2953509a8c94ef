#include "backends/win32/command_line.h"

#include <gtest/gtest.h>

namespace tolvi::win32 {
namespace {

TEST(ArgumentTail, IsTheCommandLineAfterTheProgramName) {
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

}  // namespace
}  // namespace tolvi::win32
