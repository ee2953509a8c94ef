// The saver window's contract on Wayland: the layer-shell saver window of this
// process on a headless sway session of the test's own (sway_session.h), its
// screen read back with grim.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include <glib.h>

#include "backends/wayland/wayland_saver.h"
#include "platform/backend_contract.h"
#include "platform/clock.h"
#include "saver/saver_screen.h"
#include "saver_window_contract.h"
#include "startup/random.h"
#include "startup/settings.h"
#include "sway_session.h"

namespace tolvi::contract {
namespace {

constexpr int kOutputW = 320, kOutputH = 240;
// Every frame is read back through grim, slow on a loaded machine.
constexpr double kWaitSeconds = 10.0;

// A clock for the saver the window is attached to; it never draws.
class NoonClock final : public Clock {
 public:
  double seconds_since_midnight() override { return 12 * 3600.0; }
};

gboolean run_once(gpointer data) {
  auto* call = static_cast<std::function<void()>*>(data);
  (*call)();
  delete call;
  return G_SOURCE_REMOVE;
}

class WaylandRig {
 public:
  static constexpr bool kLendsMemory = true;
  WaylandRig() : sway_({.outputs = {{kOutputW, kOutputH}}}), random_(clock_) {}

  std::unique_ptr<SaverWindow> open() {
    if (!sway_.ready()) return nullptr;
    setenv("WAYLAND_DISPLAY", sway_.socket_path().c_str(), 1);
    auto compositor = wayland::saver_compositor();
    if (!compositor) return nullptr;
    std::unique_ptr<SaverWindow> window =
        wayland::make_saver_window(std::move(compositor), settings_, false);
    loader_ = make_picture_loader();
    saver_ = std::make_unique<Tolvi_A>(settings_, *window, *loader_, random_, false);
    if (!window->attach(*saver_)) return nullptr;
    return window;
  }
  Pixel pixel(int x, int y) {
    const auto shot = sway_.capture("HEADLESS-1");
    return shot ? shot->at(x, y) : 0xFFFFFFFF;
  }
  // Runs the back end's loop (GLib's) while waiting.
  bool wait_until(const std::function<bool()>& done) {
    return e2e::SwaySession::wait_until(
        [&] {
          while (g_main_context_iteration(nullptr, FALSE)) {
          }
          return done();
        },
        kWaitSeconds);
  }
  void from_the_loop(std::function<void()> call) {
    g_idle_add(run_once, new std::function<void()>(std::move(call)));
  }

 private:
  e2e::SwaySession sway_;
  Settings settings_;
  NoonClock clock_;
  Random random_;
  std::unique_ptr<PictureLoader> loader_;
  std::unique_ptr<Tolvi_A> saver_;
};

using Rigs = ::testing::Types<WaylandRig>;
INSTANTIATE_TYPED_TEST_SUITE_P(Wayland, SaverWindowContract, Rigs);

}  // namespace
}  // namespace tolvi::contract
