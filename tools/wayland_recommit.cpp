// A Wayland client that only commits one full-screen buffer again each frame:
// an overlay layer surface on the compositor's chosen output, one wl_shm buffer
// at the output's pixel size, attached, damaged whole and committed at every
// frame callback, never written. What the compositor spends on it is the
// yardstick for what it spends on the saver (scripts/measure-saver-wayland).
//
//   wayland-recommit SECONDS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <wayland-client.h>

#include "backends/wayland/output_cover.h"
#include "backends/wayland/shm_buffer.h"
#include "backends/wayland/wayland_connection.h"

namespace {

using Clock = std::chrono::steady_clock;
using tolvi::wayland::OutputCover;
using tolvi::wayland::ShmBuffer;
using tolvi::wayland::WaylandConnection;

constexpr tolvi::Pixel kGrey = 0x808080;
constexpr int kMostStartRoundtrips = 20;

struct Loop {
  wl_surface* surface = nullptr;
  ShmBuffer* buffer = nullptr;
  int scale = 1;
  long frames = 0;
};

void commit_frame(Loop& loop);

void on_done(void* data, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  auto* loop = static_cast<Loop*>(data);
  ++loop->frames;
  commit_frame(*loop);
}

const wl_callback_listener kFrameListener = {on_done};

void commit_frame(Loop& loop) {
  wl_surface_attach(loop.surface, loop.buffer->buffer(), 0, 0);
  wl_surface_damage_buffer(loop.surface, 0, 0, loop.buffer->width(), loop.buffer->height());
  wl_callback_add_listener(wl_surface_frame(loop.surface), &kFrameListener, &loop);
  wl_surface_commit(loop.surface);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  std::unique_ptr<WaylandConnection> connection = WaylandConnection::open();
  if (!connection || connection->layer_shell() == nullptr) {
    std::fputs("wayland-recommit: no compositor with the layer shell\n", stderr);
    return 1;
  }
  OutputCover cover(*connection, nullptr, kGrey);
  for (int i = 0; i < kMostStartRoundtrips && (!cover.configured() || cover.output() == nullptr);
       ++i)
    connection->roundtrip();
  cover.hand_over();
  std::unique_ptr<ShmBuffer> buffer =
      ShmBuffer::create(connection->shm(), cover.pixel_width(), cover.pixel_height());
  if (!buffer) return 1;
  std::fill_n(buffer->pixels(), static_cast<std::size_t>(buffer->width()) * buffer->height(),
              kGrey);
  Loop loop{cover.surface(), buffer.get(), cover.scale(), 0};
  wl_surface_set_buffer_scale(loop.surface, loop.scale);
  commit_frame(loop);
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (wl_display_dispatch(connection->display()) < 0) return 1;
  }
  std::printf("wayland-recommit frames=%ld size=%dx%d\n", loop.frames, buffer->width(),
              buffer->height());
  return 0;
}
