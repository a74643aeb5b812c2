#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <string_view>
#include <vector>

#include "lib/command_outcome.hpp"

namespace tormelbrook {

inline constexpr std::string_view PAYLOAD_INVALID = "Ungültige Dateidaten beim Speichern.";
inline constexpr std::string_view PAYLOAD_INCOMPLETE = "Unvollständige Dateidaten beim Speichern.";

// Leaves new elements uninitialised: the decoder sizes its output once and fills it itself, and
// a first pass of zeroes over a 100 MiB buffer would cost a tenth of the decoding time.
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

using Bytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

// Standard Base64 with required "=" padding. TAB, LF, FF, CR and SPACE are skipped anywhere,
// padded groups may be followed by further groups, and the bits a padded group leaves over are
// not checked. A bad byte fails at once; a cut-short last group fails as incomplete.
Expected<Bytes> decode_base64_data(std::string_view text);

}  // namespace tormelbrook
