// Small pieces of the standard library that not every toolchain we build with has yet, written
// with what all of them have (the web build's C++ library lacks std::bit_cast and
// std::make_unique_for_overwrite). Header only, standard library only.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

namespace lodrin {

// The bits of from as a To of the same size, as std::bit_cast gives them. Compilers turn the copy
// into a register move.
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>)
[[nodiscard]] inline To BitCopy(const From& from) noexcept {
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

// An array of n elements left uninitialised (for buffers about to be overwritten), as
// std::make_unique_for_overwrite<T[]>(n) gives it.
template <class T>
  requires std::is_trivially_default_constructible_v<T>
[[nodiscard]] inline std::unique_ptr<T[]> UninitializedArray(std::size_t n) {
  return std::unique_ptr<T[]>(new T[n]);
}

}  // namespace lodrin
