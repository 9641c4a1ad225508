// StableStore<T>: a growing sequence of T whose elements keep their addresses for their whole
// life. They lie in blocks that never move: the first is small, for the many short sequences;
// every later one is 4 MiB (MemoryBlock offers blocks of that size huge pages), so that millions
// of elements cost a few dozen allocations, not one each.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "support/MemoryBlock.h"

namespace lodrin {

template <typename T>
class StableStore {
 public:
  StableStore() = default;
  ~StableStore() { clear(); }
  StableStore(const StableStore&) = delete;
  StableStore& operator=(const StableStore&) = delete;

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // i below size().
  T& operator[](std::size_t i) noexcept { return *Slot(i); }
  const T& operator[](std::size_t i) const noexcept { return *Slot(i); }

  // Constructs an element at the end; raises what T's constructor raises or std::bad_alloc,
  // and the store then stays as it was.
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == Capacity()) AddBlock();
    T* element = std::construct_at(Raw(size_), std::forward<Args>(args)...);
    ++size_;
    return *element;
  }

  // Destroys every element, last first, and frees the blocks but the first two, which a store
  // that is filled again in batches reuses instead of taking fresh memory each time.
  void clear() noexcept {
    while (size_ > 0) std::destroy_at(Slot(--size_));
    if (blocks_.size() > kKeptBlocks) blocks_.resize(kKeptBlocks);
  }

 private:
  // Blocks hold their elements back to back from their first byte, which lies on a page.
  static_assert(alignof(T) <= alignof(std::max_align_t));
  static constexpr std::size_t kFirstBlock = 1024;
  static constexpr std::size_t kBlock = (std::size_t{4} << 20) / sizeof(T);
  static_assert(kBlock > 0, "an element larger than a block");
  static constexpr std::size_t kKeptBlocks = 2;

  std::size_t Capacity() const noexcept {
    return blocks_.empty() ? 0 : kFirstBlock + (blocks_.size() - 1) * kBlock;
  }
  void AddBlock() {
    blocks_.reserve(blocks_.size() + 1);
    blocks_.emplace_back((blocks_.empty() ? kFirstBlock : kBlock) * sizeof(T));
  }
  T* Raw(std::size_t i) const noexcept {
    if (i < kFirstBlock) return reinterpret_cast<T*>(blocks_[0].data()) + i;
    const std::size_t j = i - kFirstBlock;
    return reinterpret_cast<T*>(blocks_[1 + j / kBlock].data()) + j % kBlock;
  }
  T* Slot(std::size_t i) const noexcept { return std::launder(Raw(i)); }

  std::vector<MemoryBlock> blocks_;
  std::size_t size_ = 0;
};

}  // namespace lodrin
