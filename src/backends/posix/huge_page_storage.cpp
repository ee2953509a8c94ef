#include "backends/posix/huge_page_storage.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace tolvi {

namespace {

// Buffers from this size on are aligned to, and rounded up to, huge pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugeThreshold = kHugePage;

class HugePageStorage final : public PixelStorage {
 public:
  void* allocate(std::size_t bytes) override {
    if (bytes < kHugeThreshold) return ::operator new(bytes);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p) throw std::bad_alloc();
    madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without it the pages are only smaller
    return p;
  }

  void release(void* pixels, std::size_t bytes) noexcept override {
    if (bytes >= kHugeThreshold) return std::free(pixels);
    ::operator delete(pixels);
  }
};

}  // namespace

PixelStorage& huge_page_storage() {
  static HugePageStorage storage;
  return storage;
}

}  // namespace tolvi
