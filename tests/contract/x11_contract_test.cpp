// The saver window's contract on X11: the GTK/X11 saver window on an X server of
// the test's own (one for the whole program: GTK opens its display once).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include <glib.h>

#include "backends/gtk/gtk_start.h"
#include "backends/x11/mode_windows.h"
#include "harness.h"
#include "saver_window_contract.h"

namespace tolvi::contract {
namespace {

e2e::XServer* g_server = nullptr;

class XServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    server_ = std::make_unique<e2e::XServer>(640, 480);
    g_server = server_.get();
    setenv("DISPLAY", server_->display_name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(gtk::start_gtk("x11"));
  }

 private:
  std::unique_ptr<e2e::XServer> server_;
};

gboolean run_once(gpointer data) {
  auto* call = static_cast<std::function<void()>*>(data);
  (*call)();
  delete call;
  return G_SOURCE_REMOVE;
}

class X11Rig {
 public:
  std::unique_ptr<SaverWindow> open() { return x11::make_saver_window(false); }
  Pixel pixel(int x, int y) { return g_server->pixel(x, y); }
  // Runs the back end's loop (GLib's) while waiting.
  bool wait_until(const std::function<bool()>& done) {
    return g_server->wait_until(
        [&] {
          while (g_main_context_iteration(nullptr, FALSE)) {
          }
          return done();
        },
        5.0);
  }
  // `call` runs from the loop at its next pass, as a timer tick would.
  void from_the_loop(std::function<void()> call) {
    g_idle_add(run_once, new std::function<void()>(std::move(call)));
  }
};

using Rigs = ::testing::Types<X11Rig>;
INSTANTIATE_TYPED_TEST_SUITE_P(X11, SaverWindowContract, Rigs);

using X11SaverWindow = SaverWindowContract<X11Rig>;

// A window that covered Display and went away leaves an expose: the last frame comes
// back whole, from the pixels shared with the server as from a copy of them.
TEST_F(X11SaverWindow, AnExposedFrameComesBackWhole) {
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared pixels" : "pixels of its own");
    Surface display;
    if (shared) display.set_storage(*window->display_storage());
    display.resize(kDisplayW, kDisplayH);
    fill_rect(display, 0, 0, kDisplayW, kDisplayH, shared ? kFirst : kSecond);
    const Pixel colour = shared ? kFirst : kSecond;
    window->present(display);
    ASSERT_TRUE(rig.wait_until([&] { return shows(colour); }));
    const auto cover =
        g_server->create_window("cover", kDisplayW + 20, kDisplayH + 20, left - 10, top - 10);
    ASSERT_TRUE(rig.wait_until([&] { return rig.pixel(left, top) != colour; }));
    g_server->destroy_window(cover);
    EXPECT_TRUE(rig.wait_until([&] { return shows(colour); }));
  }
}

[[maybe_unused]] ::testing::Environment* const kServer =
    ::testing::AddGlobalTestEnvironment(new XServerEnvironment);

}  // namespace
}  // namespace tolvi::contract
