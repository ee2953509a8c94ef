/*
 * Holds the process's default pixel storage behind a replaceable pointer, which starts at a heap
 * storage built on first use.
 */
#include "platform/pixel_storage.h"

#include <new>

namespace tolvi {

namespace {

class HeapPixelStorage final : public PixelStorage {
 public:
  void* allocate(std::size_t bytes) override { return ::operator new(bytes); }
  void release(void* pixels, std::size_t) noexcept override { ::operator delete(pixels); }
};

PixelStorage*& default_storage() {
  // Set on the first call, so a surface made during static initialization already finds a storage.
  static PixelStorage* storage = &heap_pixel_storage();
  return storage;
}

}  // namespace

PixelStorage& heap_pixel_storage() {
  static HeapPixelStorage heap;
  return heap;
}

PixelStorage& default_pixel_storage() {
  return *default_storage();
}

void set_default_pixel_storage(PixelStorage& storage) {
  default_storage() = &storage;
}

}  // namespace tolvi
