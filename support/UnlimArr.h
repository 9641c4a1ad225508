// TUnLimitedArray: contiguous storage for fixed-size elements that grows in fixed steps.
// It keeps no element count: its owner counts, writes elements straight into Data() and calls
// EnsureCapacity before storing beyond Capacity(). Growth keeps the contents; pointers into
// Data() are invalid after it. Storage is not cleared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/MemoryBlock.h"
#include "support/TObject.h"
#include "support/helpers.h"

namespace lodrin {

class TUnLimitedArray : public TObject {
 public:
  // GrowBy <= 0 gives a step of 10; InitialCapacity <= 0 asks for 100.
  TUnLimitedArray(ElementType elemType, std::int32_t initialCapacity, std::int32_t growBy);

  // Makes the storage hold at least n elements: the next multiple of the step above n.
  // Raises std::bad_alloc when that cannot be had; the old storage then stays in place.
  void EnsureCapacity(std::uint32_t n);

  std::byte* Data() noexcept { return data_.data(); }
  const std::byte* Data() const noexcept { return data_.data(); }
  std::uint32_t Capacity() const noexcept { return capacity_; }
  ElementType ElemType() const noexcept { return elem_type_; }
  std::int32_t GrowBy() const noexcept { return grow_by_; }

 private:
  // Grows by moving pages, not copying them, so a store of hundreds of megabytes is never held
  // twice.
  MemoryBlock data_;
  std::uint32_t capacity_ = 0;
  ElementType elem_type_;
  std::int32_t grow_by_;
};

}  // namespace lodrin
