#include "support/UnlimArr.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/memory.h"

namespace lodrin {

namespace {
// Blocks from this size on are offered huge pages (two of them at least).
constexpr std::uint64_t kHugePageHintBytes = std::uint64_t{4} << 20;
}  // namespace

TUnLimitedArray::Storage::~Storage() { platform::FreeBlock(block, static_cast<std::size_t>(bytes)); }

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
  if (bytes > data_.bytes) {
    // The capacity grows in its steps, the memory behind it at least twofold: a long run of
    // small steps then costs a few dozen reallocations, not one per step. Growing moves pages
    // and copies nothing. When twice cannot be had, exactly what is asked is tried.
    const std::uint64_t ample = std::max(bytes, 2 * data_.bytes);
    const auto resize = [this](std::uint64_t size) -> void* {
      if (size > SIZE_MAX) return nullptr;
      return data_.block == nullptr ? platform::AllocateBlock(static_cast<std::size_t>(size))
                                    : platform::ResizeBlock(data_.block, static_cast<std::size_t>(data_.bytes),
                                                            static_cast<std::size_t>(size));
    };
    void* grown = resize(ample);
    std::uint64_t got = ample;
    if (grown == nullptr && ample > bytes) {
      grown = resize(bytes);
      got = bytes;
    }
    if (grown == nullptr) throw std::bad_alloc();
    data_.block = static_cast<std::byte*>(grown);
    data_.bytes = got;
    // Millions of points are written into fresh memory: huge pages spare a page fault per 4 KiB.
    if (got >= kHugePageHintBytes) platform::HintHugePages(grown, static_cast<std::size_t>(got));
  }
  capacity_ = static_cast<std::uint32_t>(wanted);
}

}  // namespace lodrin
