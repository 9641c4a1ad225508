#include "support/UnlimArr.h"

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
  if (bytes > 0) {
    // realloc grows in place or moves large blocks by remapping pages, so a long run of small
    // steps does not copy the whole store each time.
    void* grown = std::realloc(data_.get(), static_cast<std::size_t>(bytes));
    if (grown == nullptr) throw std::bad_alloc();
    (void)data_.release();
    data_.reset(static_cast<std::byte*>(grown));
  }
  capacity_ = static_cast<std::uint32_t>(wanted);
}

}  // namespace lodrin
