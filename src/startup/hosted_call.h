// How the screen-saver host of X11 desktops starts a program: `--root` (draw
// into the window it names in XSCREENSAVER_WINDOW, else the root), `--window-id N`
// (hex 0x... or decimal; it wins over the others), or that variable alone.
// Recognised before the switch letter is read; `--fps` and anything else that
// comes with these is ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/services.h"
#include "startup/random.h"
#include "startup/settings.h"

namespace tolvi {

struct HostedTarget {
  // A window was named (by --window-id or the variable); otherwise the show
  // goes on the root, the virtual root where a desktop keeps one.
  bool named = false;
  // The named window; 0 when the number could not be read (nothing to draw into).
  uint32_t window = 0;
  bool operator==(const HostedTarget&) const = default;
};

// The target when `args` (after the program name) and `environment_window`
// (the variable's value, null when unset) make a hosted start. The variable
// alone does not turn the described switches /p, /c and /s into one.
std::optional<HostedTarget> hosted_call(const std::vector<std::string>& args,
                                        const char* environment_window);

// A window id as the host writes it: 0x followed by hex digits, or decimal.
std::optional<uint32_t> parse_window_id(const std::string& text);

// What the hosted start needs of the window system.
class HostedStartHost {
 public:
  virtual ~HostedStartHost() = default;
  // Runs the saver show inside the target until the host ends it; the exit status.
  virtual int start_hosted_saver(Settings& settings, Random& random, const HostedTarget& target,
                                 const Services& services) = 0;
};

// The hosted start: the settings and catalogue as for the saver, the play
// order when there are pictures, then the show. No instance test: the host
// runs one process per monitor at once.
int Main_Hosted(const HostedTarget& target, Settings& settings, HostedStartHost& host,
                const Services& services, Random& random);

}  // namespace tolvi
