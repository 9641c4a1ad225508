#include "support/UnlimArr.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace lodrin {

TUnLimitedArray::TUnLimitedArray(ElementType elemType, std::int32_t initialCapacity, std::int32_t growBy)
    : elem_type_(elemType), grow_by_(growBy > 0 ? growBy : 10) {
  EnsureCapacity(initialCapacity > 0 ? static_cast<std::uint32_t>(initialCapacity) : 100u);
}

void TUnLimitedArray::EnsureCapacity(std::uint32_t n) {
  if (n <= capacity_) return;
  const auto step = static_cast<std::uint64_t>(grow_by_);
  // Worked out in 64 bits: a request near the top of the 32-bit range must not wrap to a
  // capacity smaller than asked.
  const std::uint64_t wanted = step * (n / step + 1);
  if (wanted > UINT32_MAX) throw std::bad_alloc();
  const std::uint64_t bytes = wanted * ElementSize(elem_type_);
  if (bytes > data_.size()) {
    // The capacity grows in its steps, the memory behind it at least twofold: a long run of
    // small steps then costs a few dozen reallocations, not one per step. When twice cannot be
    // had, exactly what is asked is tried.
    const std::uint64_t ample = std::max<std::uint64_t>(bytes, 2 * std::uint64_t{data_.size()});
    const auto resize = [this](std::uint64_t size) {
      return size <= SIZE_MAX && data_.TryResize(static_cast<std::size_t>(size));
    };
    if (!resize(ample) && (ample == bytes || !resize(bytes))) throw std::bad_alloc();
  }
  capacity_ = static_cast<std::uint32_t>(wanted);
}

}  // namespace lodrin
