// The game counts players, shots, enemy slots and ranks from 1. OneBased keeps
// those indices as the game writes them and checks them in debug builds.
#pragma once

#include <cassert>
#include <cstddef>

namespace escadrille {

template <typename T, std::size_t N>
struct OneBased {
  T items[N];

  constexpr T& operator[](std::size_t index) {
    assert(index >= 1 && index <= N);
    return items[index - 1];
  }
  constexpr const T& operator[](std::size_t index) const {
    assert(index >= 1 && index <= N);
    return items[index - 1];
  }
  static constexpr std::size_t size() { return N; }
  constexpr T* begin() { return items; }
  constexpr T* end() { return items + N; }
  constexpr const T* begin() const { return items; }
  constexpr const T* end() const { return items + N; }
};

}  // namespace escadrille
