// The Windows program (tolvi.scr) for end-to-end tests: a private copy run
// under Wine in the tests' prefix (code page 932, windows drawn by Wine itself),
// and text in code page 932 as the Windows program writes it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace tolvi::e2e {

// Seconds a start under Wine may take (a new display restarts Wine's desktop).
inline constexpr double kWineStart = 20.0;

class WineProgram : public Program {
 public:
  WineProgram()
      : Program(TOLVI_WIN32_BINARY, "tolvi.scr", {"wine"},
                {{"WINEPREFIX", TOLVI_WINE_PREFIX},
                 {"WINEDEBUG", "-all"},
                 {"LANG", "ja_JP.UTF-8"},
                 {"WINEDLLOVERRIDES", "mscoree,mshtml="}}) {}
};

// UTF-8 text in code page 932; throws when it cannot be converted.
std::string cp932(const std::string& utf8);

}  // namespace tolvi::e2e
