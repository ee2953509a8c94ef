// A saver host with no window: a screen of a given size that shows nothing,
// captures nothing and never yields to anything. For tools and benchmarks
// that run the saver screen without a display.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "saver/saver_host.h"

namespace tolvi {

class HeadlessHost : public SaverHost {
 public:
  HeadlessHost(int width, int height) : width_(width), height_(height) {}
  int screen_width() override { return width_; }
  int screen_height() override { return height_; }
  bool capture_desktop(Surface&) override { return false; }
  void set_window_background(Pixel) override {}
  void place_display(int, int, int, int) override {}
  void present(const Surface&) override {}
  void yield() override {}
  void enable_timers() override {}
  void disable_timer1() override {}
  void show_window() override {}
  int32_t show_cursor(int32_t show) override { return show; }
  [[noreturn]] void end_process() override { std::exit(0); }

 private:
  int width_;
  int height_;
};

}  // namespace tolvi
