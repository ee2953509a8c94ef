/*
 * Allocates a memfd, maps it here and hands the same memory to the compositor as a wl_buffer. The
 * user marks a buffer held after committing it, and the compositor's release event clears the
 * mark. The object owns both the mapping and the proxy until its destructor.
 */
#include "backends/wayland/shm_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include <wayland-client.h>

#include "backends/wayland/release_trace.h"

namespace tolvi::wayland {

namespace {

constexpr int kBytesPerPixel = 4;

}  // namespace

void ShmBuffer::on_release(void* self, wl_buffer*) {
  auto* buffer = static_cast<ShmBuffer*>(self);
  buffer->held_ = false;
#ifdef TOLVI_FRAME_STATS
  buffer->released_us = ReleaseTrace::now_us();
#endif
}

std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm* shm, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  // For 1920 x 1080 the stride is 7680 bytes and the whole buffer 8294400.
  const std::size_t stride = static_cast<std::size_t>(width) * kBytesPerPixel;
  const std::size_t bytes = stride * static_cast<std::size_t>(height);
  const int fd = memfd_create("tolvi-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return nullptr;
  }
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  // The compositor may rely on the size staying as it is.
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
  std::unique_ptr<ShmBuffer> buffer(new ShmBuffer());
  buffer->width_ = width;
  buffer->height_ = height;
  buffer->bytes_ = bytes;
  buffer->pixels_ = static_cast<Pixel*>(memory);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bytes));
  buffer->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<int32_t>(stride),
                                              WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive, so the pool can go at once. The descriptor can too:
  // libwayland duplicated it for sending, and the mapping does not need it.
  wl_shm_pool_destroy(pool);
  close(fd);
  // Static because libwayland keeps the pointer to the listener, not a copy.
  static const wl_buffer_listener listener = {on_release};
  wl_buffer_add_listener(buffer->buffer_, &listener, buffer.get());
  return buffer;
}

ShmBuffer::~ShmBuffer() {
  if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
  if (pixels_ != nullptr) munmap(pixels_, bytes_);
}

std::unique_ptr<ShmBuffer> solid_buffer(wl_shm* shm, Pixel color) {
  std::unique_ptr<ShmBuffer> buffer = ShmBuffer::create(shm, kSolidSize, kSolidSize);
  if (buffer) std::fill_n(buffer->pixels(), kSolidSize * kSolidSize, color);
  return buffer;
}

}  // namespace tolvi::wayland
