// A saver screen wired to a scripted host, an in-memory picture loader and a
// clock that moves on at every reading.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "memory_loader.h"
#include "platform/clock.h"
#include "platform/picture_loader.h"
#include "saver/saver_host.h"
#include "saver/saver_screen.h"
#include "startup/play_order.h"
#include "startup/random.h"
#include "startup/settings.h"

namespace tolvi::testing {

// Thrown by the scripted end_process, so a test can unwind out of a handler.
struct ProcessEnded {};

struct Placement {
  int left, top, width, height;
  bool operator==(const Placement&) const = default;
};

class ScriptedHost : public SaverHost {
 public:
  int width = 1024;
  int height = 768;
  bool capture_ok = true;
  Surface desktop;
  std::vector<std::string> calls;  // every call but yield, in order
  std::vector<Placement> placements;
  std::vector<Surface> presented;
  std::vector<Placement> presented_at;  // where each presented Display lay
  int yields = 0;
  std::function<void()> on_yield;  // runs inside yield, as events would
  int32_t cursor_result = 0;

  int screen_width() override { return width; }
  int screen_height() override { return height; }
  bool capture_desktop(Surface& out) override {
    calls.push_back("capture_desktop");
    if (capture_ok) out = desktop;
    return capture_ok;
  }
  void set_window_background(Pixel) override { calls.push_back("set_window_background"); }
  void place_display(int left, int top, int w, int h) override {
    calls.push_back("place_display");
    placements.push_back({left, top, w, h});
  }
  void present(const Surface& display) override {
    calls.push_back("present");
    presented.push_back(display);
    presented_at.push_back(placements.empty() ? Placement{0, 0, 0, 0} : placements.back());
  }
  // The rows each present said may have changed (all of them for present itself).
  std::vector<std::pair<int, int>> changed_rows;
  void present_rows(const Surface& display, int top, int bottom) override {
    changed_rows.emplace_back(top, bottom);
    present(display);
  }
  int input_asks = 0;
  std::function<bool()> on_input_asked;  // input_waiting's answer (none: false)
  bool input_waiting() override {
    ++input_asks;
    return on_input_asked && on_input_asked();
  }
  void yield() override {
    ++yields;
    if (on_yield) on_yield();
  }
  void enable_timers() override { calls.push_back("enable_timers"); }
  void disable_timer1() override { calls.push_back("disable_timer1"); }
  void show_window() override { calls.push_back("show_window"); }
  int32_t show_cursor(int32_t show) override {
    calls.push_back("show_cursor " + std::to_string(show));
    return cursor_result;
  }
  [[noreturn]] void end_process() override {
    calls.push_back("end_process");
    throw ProcessEnded{};
  }
};

class SteppingClock : public Clock {
 public:
  double seconds_since_midnight() override { return now += 0.37; }
  double now = 1000.0;
};

// Distinct pixel values: 1000 + 1000 * y + x (no colour of interest collides with them).
inline Surface numbered(int w, int h) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.set(x, y, static_cast<Pixel>(1000 + 1000 * y + x));
  return s;
}

// Adds pictures "p1", "p2", ... of these sizes to the catalogue of `settings`,
// served by `loader`, in sequential order.
inline void add_pictures(Settings& settings, MemoryLoader& loader, Random& random,
                         const std::vector<std::pair<int, int>>& sizes) {
  for (const auto& [w, h] : sizes) {
    const std::string name = "p" + std::to_string(settings.File_List.size());
    settings.File_List.push_back(name);
    loader.pictures[name] = numbered(w, h);
  }
  settings.File_Count = static_cast<int16_t>(settings.File_List.size() - 1);
  Make_Order(settings, random);
}

struct SaverRig {
  Settings settings;
  ScriptedHost host;
  MemoryLoader loader;
  SteppingClock clock;
  Random random{clock};
  Tolvi_A screen{settings, host, loader, random, true};

  void add_pictures(const std::vector<std::pair<int, int>>& sizes) {
    testing::add_pictures(settings, loader, random, sizes);
  }
};

}  // namespace tolvi::testing
