// What the saver tests share: the colours, pictures whose pixels name their
// place, and one X server, picture folder and program set up for a run.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness.h"
#include "startup/settings_keys.h"

namespace tolvi::e2e {

constexpr const char* kCaption = "Tolvi_AA";
constexpr double kStartSeconds = 10.0;
constexpr double kQuickExitSeconds = 2.0;  // generous: the whole suite runs in parallel

// The background colour: blue on the screen, 0xFF0000 in the settings' BBGGRR form.
constexpr uint32_t kBlue = 0x0000FF;
constexpr const char* kBlueSetting = "16711680";

constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kMagenta = 0xFF00FF;

// Picture pixels that name their own position: bit 23 set, x in bits 10 to 19,
// y in bits 0 to 9. Neither the background nor a solid test colour looks like one.
inline uint32_t position_colour(int x, int y) {
  return 0x800000u | (static_cast<uint32_t>(x) << 10) | static_cast<uint32_t>(y);
}
inline bool is_position_colour(uint32_t c) {
  return (c & 0xF00000u) == 0x800000u;
}
inline int position_x(uint32_t c) {
  return static_cast<int>((c >> 10) & 1023u);
}
inline int position_y(uint32_t c) {
  return static_cast<int>(c & 1023u);
}

struct Rect {
  int left, top, width, height;
  bool contains(int x, int y) const {
    return x >= left && x < left + width && y >= top && y < top + height;
  }
};

// An X server, a picture folder and the program, set up for one saver run.
class SaverRun {
 public:
  // `program`: the program as built, or a variant of it.
  SaverRun(int width, int height, const std::string& program = TOLVI_BINARY)
      : x(width, height), tolvi(program) {}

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

inline std::vector<uint32_t> SaverRun::colour_runs(int sx, int sy, size_t count, uint32_t skip,
                                                   double seconds) {
  std::vector<uint32_t> runs;
  x.wait_until(
      [&] {
        const uint32_t c = x.pixel(sx, sy);
        if (c != skip && (runs.empty() || runs.back() != c)) runs.push_back(c);
        return runs.size() >= count;
      },
      seconds);
  return runs;
}

inline void pause_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace tolvi::e2e
