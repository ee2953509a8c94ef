// One saver run for end-to-end tests: an X server, a picture folder and the program
// with its settings, and the screen read back at one point over time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "startup/settings_keys.h"

namespace tolvi::e2e {

inline constexpr const char* kCaption = "Tolvi_AA";
inline constexpr double kStartSeconds = 10.0;
inline constexpr double kQuickExitSeconds = 2.0;  // generous: the whole suite runs in parallel

// The background colour: blue on the screen, 0xFF0000 in the settings' BBGGRR form.
inline constexpr uint32_t kBlue = 0x0000FF;
inline constexpr const char* kBlueSetting = "16711680";

inline constexpr uint32_t kGreen = 0x00FF00;
inline constexpr uint32_t kYellow = 0xFFFF00;
inline constexpr uint32_t kMagenta = 0xFF00FF;

// An X server, a picture folder and the program, set up for one saver run.
class SaverRun {
 public:
  SaverRun(int width, int height) : x(width, height) {}

  void add_picture(const std::string& name, const std::string& bytes) {
    pictures.write(name, bytes);
  }
  void start(std::vector<std::pair<std::string, std::string>> ini,
             const std::vector<std::string>& args = {"/s"}) {
    ini.insert(ini.begin(), {kKeyFolder, pictures.path()});
    ini.push_back({kKeyColor, kBlueSetting});
    tolvi.write_ini(ini);
    tolvi.start(args, x.display_name());
  }
  bool window_shown() {
    return x.wait_until([&] { return !x.find_windows(kCaption).empty(); }, kStartSeconds);
  }
  // Samples one screen pixel until `count` distinct runs of colours other
  // than `skip` were seen (or `seconds` passed); returns the runs.
  std::vector<uint32_t> colour_runs(int sx, int sy, size_t count, uint32_t skip, double seconds);

  XServer x;
  TempDir pictures;
  Program tolvi;
};

void pause_ms(int ms);

}  // namespace tolvi::e2e
