// Where a surface's pixels are kept.
//
// Every surface takes its pixels from a PixelStorage: its own, when one was given
// to it (Surface::set_storage), else the process's default, chosen when the
// surface is made. A back end sets the default once at start-up, before it makes
// any surface (the POSIX one puts screen-sized images on huge pages), and may give
// one surface a storage of its own (shared memory the display server reads, a DIB
// section). Until a back end sets one, the default is the plain heap.
#pragma once

#include <cstddef>
#include <type_traits>

namespace tolvi {

class PixelStorage {
 public:
  virtual ~PixelStorage() = default;
  // At least `bytes` bytes, aligned for any pixel access (16 bytes at least).
  // Throws std::bad_alloc when none can be had.
  virtual void* allocate(std::size_t bytes) = 0;
  // Gives back what allocate returned for the same number of bytes.
  virtual void release(void* pixels, std::size_t bytes) noexcept = 0;
};

// operator new and delete.
PixelStorage& heap_pixel_storage();

PixelStorage& default_pixel_storage();
// The storage of every surface made from now on that is given none of its own.
void set_default_pixel_storage(PixelStorage& storage);

// A standard allocator over a PixelStorage, for the containers of pixels.
template <class T>
class PixelAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::false_type;
  using propagate_on_container_move_assignment = std::false_type;
  using propagate_on_container_swap = std::false_type;
  using is_always_equal = std::false_type;

  PixelAllocator() noexcept : storage_(&default_pixel_storage()) {}
  explicit PixelAllocator(PixelStorage& storage) noexcept : storage_(&storage) {}
  template <class U>
  PixelAllocator(const PixelAllocator<U>& other) noexcept : storage_(&other.storage()) {}

  T* allocate(std::size_t n) { return static_cast<T*>(storage_->allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { storage_->release(p, n * sizeof(T)); }
  // A copy of a container takes the default storage, not its original's.
  PixelAllocator select_on_container_copy_construction() const { return PixelAllocator(); }

  PixelStorage& storage() const { return *storage_; }
  template <class U>
  bool operator==(const PixelAllocator<U>& other) const {
    return storage_ == &other.storage();
  }

 private:
  PixelStorage* storage_;
};

}  // namespace tolvi
