// MemoryBlock: an owned run of bytes that can grow. Every store of the program that may grow
// large (the growable array, the point list's blocks) takes its memory here, so that one rule
// decides where memory comes from and when the system is offered huge pages (MemoryBlock.cpp).
#pragma once

#include <cstddef>

namespace lodrin {

class MemoryBlock {
 public:
  MemoryBlock() noexcept = default;
  // A block of `bytes` bytes (none for 0), aligned for any standard type; raises
  // std::bad_alloc when it cannot be had. The contents are undefined.
  explicit MemoryBlock(std::size_t bytes);
  ~MemoryBlock();
  MemoryBlock(MemoryBlock&& other) noexcept;
  MemoryBlock& operator=(MemoryBlock&& other) noexcept;
  MemoryBlock(const MemoryBlock&) = delete;
  MemoryBlock& operator=(const MemoryBlock&) = delete;

  std::byte* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }

  // Makes the block `bytes` long, keeping its first min(size(), bytes) bytes; 0 releases it.
  // A large block grows by moving pages where the system can, copying nothing, and the old and
  // the new block are never held together. False when the memory cannot be had: the block
  // then stays as it was. Addresses into the block are invalid after a resize that returned
  // true.
  bool TryResize(std::size_t bytes) noexcept;

 private:
  void Release() noexcept;

  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  bool pages_ = false;  // whole pages from the system, not the heap
};

}  // namespace lodrin
