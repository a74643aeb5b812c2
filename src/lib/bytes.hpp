#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tormelbrook {

// Leaves new elements uninitialised: the decoder and the file reader size their buffer once and
// fill it themselves, and a first pass of zeroes over 100 MiB costs a tenth of decoding them.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <class U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <class U, class... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

// A byte buffer whose resize does not write the new bytes.
using Bytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

}  // namespace tormelbrook
