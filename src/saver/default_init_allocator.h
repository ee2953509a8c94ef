// The standard allocator, except that elements made with no value are
// default-initialised, not value-initialised: a vector of plain records grown by
// resize() leaves the new ones unwritten, for a caller about to write them all.
// The lists of a frame's copies are grown by a column's worth at a time and
// filled at once; zeroing them first would be a second pass over every copy.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace tolvi {

template <typename T>
class DefaultInitAllocator : public std::allocator<T> {
 public:
  template <typename U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };

  DefaultInitAllocator() noexcept = default;
  template <typename U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

  template <typename U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    std::allocator_traits<std::allocator<T>>::construct(static_cast<std::allocator<T>&>(*this), at,
                                                        std::forward<Args>(args)...);
  }
};

}  // namespace tolvi
