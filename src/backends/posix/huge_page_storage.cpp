#include "backends/posix/huge_page_storage.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace tolvi {

namespace {

// Buffers from this size on are aligned to, and rounded up to, huge pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugeThreshold = kHugePage;

std::size_t rounded_up(std::size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Big buffers are mapped on their own, never taken from the heap: each goes back to the
// system when released. From the heap, pictures of changing sizes would leave it
// fragmented and the saver's memory creeping up picture after picture (the allocator
// serves ever larger requests from the heap once it has given a large mapping back).
class HugePageStorage final : public PixelStorage {
 public:
  void* allocate(std::size_t bytes) override {
    if (bytes < kHugeThreshold) return ::operator new(bytes);
    const std::size_t rounded = rounded_up(bytes);
    // A huge page more than needed, so that a huge-page boundary lies inside; what
    // lies before it and after the buffer is given back at once.
    const std::size_t mapped = rounded + kHugePage;
    void* at = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(at, aligned - start);
    const std::size_t tail = start + mapped - (aligned + rounded);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + rounded), tail);
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without it the pages are only smaller
    return p;
  }

  void release(void* pixels, std::size_t bytes) noexcept override {
    if (bytes >= kHugeThreshold) {
      munmap(pixels, rounded_up(bytes));
      return;
    }
    ::operator delete(pixels);
  }
};

}  // namespace

PixelStorage& huge_page_storage() {
  static HugePageStorage storage;
  return storage;
}

}  // namespace tolvi
