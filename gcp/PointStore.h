// The point store behind TGCPList: the points of one list in blocks of stable addresses.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "gcp/GCPoint.h"
#include "platform/memory.h"

namespace lodrin::detail {

// The points of one list, in blocks: a point keeps its address for its whole life, and a list
// of millions of points costs a few dozen allocations, not one per point. The first block is
// small, for the many short lists; every later one is 4 MiB aligned to 2 MiB, so the system can
// back it with huge pages: filling millions of points then costs a few page faults per block
// instead of one per 4 KiB.
class PointStore {
 public:
  PointStore() = default;
  ~PointStore() {
    clear();
    blocks_.clear();
  }
  PointStore(const PointStore&) = delete;
  PointStore& operator=(const PointStore&) = delete;

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  TGCPoint& operator[](std::size_t i) noexcept { return *Slot(i); }
  const TGCPoint& operator[](std::size_t i) const noexcept { return *Slot(i); }

  template <typename... Args>
  TGCPoint& emplace_back(Args&&... args) {
    if (size_ == Capacity()) AddBlock();
    TGCPoint* point = std::construct_at(Raw(size_), std::forward<Args>(args)...);
    ++size_;
    return *point;
  }
  // Destroys every point, last first, and frees the blocks except the first two, which a
  // list that is filled again in batches reuses instead of taking fresh memory each time.
  void clear() noexcept {
    while (size_ > 0) std::destroy_at(Slot(--size_));
    if (blocks_.size() > kKeptBlocks) blocks_.resize(kKeptBlocks);
  }
  // Points that fit in the blocks a cleared store keeps.
  static constexpr std::size_t kReusedCapacity = 1024 + (std::size_t{2} << 20) * 2 / 64;

 private:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  static constexpr std::size_t kBlockBytes = 2 * kHugePage;
  struct Storage {
    alignas(TGCPoint) std::byte bytes[sizeof(TGCPoint)];
  };
  static constexpr std::size_t kBlock = kBlockBytes / sizeof(Storage);
  // A block goes back with the alignment it was taken with.
  struct FreeBlock {
    std::align_val_t alignment;
    void operator()(Storage* block) const noexcept { ::operator delete(block, alignment); }
  };
  static constexpr std::size_t kFirstBlock = 1024;
  static constexpr std::size_t kKeptBlocks = 2;
  static_assert(kReusedCapacity == kFirstBlock + kBlock);
  std::size_t Capacity() const noexcept {
    return blocks_.empty() ? 0 : kFirstBlock + (blocks_.size() - 1) * kBlock;
  }
  void AddBlock() {
    blocks_.reserve(blocks_.size() + 1);
    const bool first = blocks_.empty();
    const std::size_t bytes = first ? kFirstBlock * sizeof(Storage) : kBlockBytes;
    const std::align_val_t alignment{first ? alignof(Storage) : kHugePage};
    void* block = ::operator new(bytes, alignment);  // throws std::bad_alloc
    if (!first) platform::HintHugePages(block, bytes);
    blocks_.emplace_back(static_cast<Storage*>(block), FreeBlock{alignment});
  }
  TGCPoint* Raw(std::size_t i) const noexcept {
    if (i < kFirstBlock) return reinterpret_cast<TGCPoint*>(blocks_[0][i].bytes);
    const std::size_t j = i - kFirstBlock;
    return reinterpret_cast<TGCPoint*>(blocks_[1 + j / kBlock][j % kBlock].bytes);
  }
  TGCPoint* Slot(std::size_t i) const noexcept { return std::launder(Raw(i)); }

  std::vector<std::unique_ptr<Storage[], FreeBlock>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace lodrin::detail
