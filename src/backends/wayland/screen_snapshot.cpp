/*
 * Takes one picture of an output through wlr-screencopy and shared memory. capture_output() asks
 * for a frame and waits until the listener has noted the buffer's layout in a Capture;
 * copy_frame() then makes a matching wl_shm buffer, requests the copy and waits for its end. The
 * handlers do no more than set fields, and they run inside the round trips of wait_for(). `out` is
 * replaced only after a successful copy.
 */
#include "backends/wayland/screen_snapshot.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include <wayland-client.h>

#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace tolvi::wayland {

namespace {

// A copy takes an output frame or two, longer from a loaded compositor; round trips
// come much faster than frames, so the wait is bounded by time, not by their count.
constexpr auto kMostWait = std::chrono::seconds(2);

// Written by the frame's listener through a bare pointer, so it must outlive the frame:
// capture_output() destroys the frame before its Capture leaves scope.
struct Capture {
  uint32_t format = 0;
  int width = 0;
  int height = 0;
  int stride = 0;
  bool offered = false;    // a wl_shm buffer was described
  bool described = false;  // every buffer kind was described
  bool y_inverted = false;
  bool ready = false;
  bool failed = false;
};

Capture& capture_of(void* data) {
  return *static_cast<Capture*>(data);
}

void on_buffer(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format, uint32_t width,
               uint32_t height, uint32_t stride) {
  Capture& c = capture_of(data);
  // The layouts of our surfaces (B, G, R, X or A in memory); any other is not taken.
  if (format != WL_SHM_FORMAT_XRGB8888 && format != WL_SHM_FORMAT_ARGB8888) return;
  c.format = format;
  c.width = static_cast<int>(width);
  c.height = static_cast<int>(height);
  c.stride = static_cast<int>(stride);
  c.offered = true;
  // Before version 3 no buffer_done follows.
  if (zwlr_screencopy_frame_v1_get_version(frame) < 3) c.described = true;
}

void on_flags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
  // The protocol sends the flags before ready, so copy_out() finds this settled.
  capture_of(data).y_inverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}

void on_ready(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
  capture_of(data).ready = true;
}

void on_failed(void* data, zwlr_screencopy_frame_v1*) {
  capture_of(data).failed = true;
}

void on_damage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}

void on_dmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}

void on_buffer_done(void* data, zwlr_screencopy_frame_v1*) {
  capture_of(data).described = true;
}

const zwlr_screencopy_frame_v1_listener kFrameListener = {
    on_buffer, on_flags, on_ready, on_failed, on_damage, on_dmabuf, on_buffer_done};

// `done` must refer to a field of `c`, not to a copy, as the handlers change it during a round
// trip. A failed frame ends the wait early, and the deadline is checked between round trips only.
bool wait_for(WaylandConnection& connection, const Capture& c, const bool& done) {
  const auto deadline = std::chrono::steady_clock::now() + kMostWait;
  while (!done && !c.failed && std::chrono::steady_clock::now() < deadline) {
    if (!connection.roundtrip()) return false;
  }
  return done && !c.failed;
}

void copy_out(const Capture& c, const unsigned char* memory, Surface& out) {
  Surface shot(c.width, c.height);
  for (int y = 0; y < c.height; ++y) {
    // In an inverted copy the bottom row comes first: at height 1080, row 0 is read from row 1079.
    const int from = c.y_inverted ? c.height - 1 - y : y;
    Pixel* row = shot.row(y);
    // Row by row, because the compositor's stride may be wider than the pixels.
    std::memcpy(row, memory + static_cast<std::size_t>(from) * c.stride,
                static_cast<std::size_t>(c.width) * sizeof(Pixel));
    // The top byte is undefined in XRGB and alpha in ARGB; clearing it makes both alike, so
    // 0xFF102030 becomes 0x00102030.
    for (int x = 0; x < c.width; ++x) row[x] &= 0x00FFFFFFu;
  }
  out = std::move(shot);
}

// Copies the frame described in `c` into a buffer of ours and from there into `out`.
bool copy_frame(WaylandConnection& connection, zwlr_screencopy_frame_v1* frame, Capture& c,
                Surface& out) {
  const std::size_t bytes = static_cast<std::size_t>(c.stride) * c.height;
  const int fd = memfd_create("tolvi-snapshot", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    if (fd >= 0) close(fd);
    return false;
  }
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  wl_shm_pool* pool = wl_shm_create_pool(connection.shm(), fd, static_cast<int32_t>(bytes));
  // The mapping and the descriptor libwayland duplicated for the request keep the memory alive.
  close(fd);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, c.width, c.height, c.stride, c.format);
  // A buffer keeps its pool's memory in use, so the pool object can go at once.
  wl_shm_pool_destroy(pool);
  bool copied = false;
  if (memory != MAP_FAILED) {
    zwlr_screencopy_frame_v1_copy(frame, buffer);
    copied = wait_for(connection, c, c.ready);
    if (copied) copy_out(c, static_cast<const unsigned char*>(memory), out);
    munmap(memory, bytes);
  }
  wl_buffer_destroy(buffer);
  return copied;
}

}  // namespace

bool capture_output(WaylandConnection& connection, const Output& output, Surface& out) {
  if (connection.screencopy() == nullptr || connection.shm() == nullptr) return false;
  // The 0 asks for the picture without the cursor drawn in.
  zwlr_screencopy_frame_v1* frame =
      zwlr_screencopy_manager_v1_capture_output(connection.screencopy(), 0, output.proxy);
  Capture c;
  zwlr_screencopy_frame_v1_add_listener(frame, &kFrameListener, &c);
  bool copied = false;
  // `offered` stays false when no layout we take was described. The stride must hold a full row,
  // 7680 bytes for 1920 pixels, or copy_out() would read beyond the rows.
  if (wait_for(connection, c, c.described) && c.offered && c.width > 0 && c.height > 0 &&
      c.stride >= c.width * static_cast<int>(sizeof(Pixel)))
    copied = copy_frame(connection, frame, c, out);
  zwlr_screencopy_frame_v1_destroy(frame);
  return copied;
}

}  // namespace tolvi::wayland
