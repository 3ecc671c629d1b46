#pragma once
// DefaultInitAllocator: std::allocator whose element construction without arguments
// default-initialises instead of value-initialising. A std::vector using it grows by resize(n)
// without writing zeros first, for arrays that are filled at once by a bulk read; elements
// built with a value (resize(n, v), assign(n, v), push_back) are unchanged.
//
//   std::vector<uint16_t, DefaultInitAllocator<uint16_t>> indices;
//   indices.resize(count);                  // one allocation, contents unset
//   stream.Read(indices.data(), count * 2);

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace tsr {

template <class T>
class DefaultInitAllocator : public std::allocator<T> {
 public:
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };

  DefaultInitAllocator() noexcept = default;
  template <class U>
  DefaultInitAllocator(const DefaultInitAllocator<U>& other) noexcept  // NOLINT: as std::allocator
      : std::allocator<T>(other) {}

  template <class U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

}  // namespace tsr
