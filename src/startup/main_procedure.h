// The entry procedure: instance test, mode letter, settings and dispatch.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services.h"
#include "startup/random.h"
#include "startup/settings.h"

namespace tolvi {

inline constexpr const char* kSaverCaption = "Tolvi_AA";
inline constexpr const char* kDialogCaption = "Tolviの設定";

// What the entry procedure needs of the window system (one of the services of
// platform/backend_contract.h). Each start_ call runs its window until the
// process is to end and returns the exit status.
class StartupHost {
 public:
  virtual ~StartupHost() = default;
  // A top-level window with this caption exists on the display.
  virtual bool window_exists(std::string_view caption) = 0;
  virtual int start_preview(uint32_t host_window) = 0;
  virtual int start_dialog(Settings& settings, const Services& services) = 0;
  // Hides the cursor; returns the display counter (as ShowCursor(FALSE)).
  virtual int32_t hide_cursor() = 0;
  virtual int start_saver(Settings& settings, Random& random, bool cursor_hidden,
                          const Services& services) = 0;
};

// The argument text: the arguments after the program name joined by single blanks.
std::string argument_text(int argc, const char* const* argv);

// The mode letter: the second character of the upper-cased text, 0 when the
// text is too short, '?' when that character lies outside ASCII.
char mode_letter(const std::string& text);

// The preview host handle: the number read from the fourth character on,
// blanks skipped, rounded to the nearest whole number; 0 when there is none.
uint32_t preview_handle(const std::string& text);

// The saver's play order, sized for the catalogue and filled; none when it is empty.
void prepare_play_order(Settings& settings, Random& random);

// Runs start-up and returns the process's exit status. `services` go on to the mode started.
int Main(const std::string& text, Settings& settings, StartupHost& host, const Services& services,
         Random& random);

}  // namespace tolvi
