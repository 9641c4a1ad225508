#include "support/MemoryBlock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/memory.h"

namespace lodrin {

namespace {

// Where memory comes from:
// - a block under 256 KiB from the heap, which serves the many small stores (a list of a few
//   points, a shape set of a few records) without a system call;
// - from 256 KiB on, whole pages from the system, which grow by moving pages instead of copying
//   them; a block that has reached them stays in them;
// - a block of 4 MiB or more (two huge pages of 2 MiB) is offered huge pages: millions of
//   points are written into fresh memory, and huge pages then cost a few page faults per block
//   instead of one per 4 KiB. A smaller block gains little and could leave most of a huge page
//   unused.
constexpr std::size_t kPagesFrom = std::size_t{256} << 10;
constexpr std::size_t kHugePagesFrom = std::size_t{4} << 20;

}  // namespace

MemoryBlock::MemoryBlock(std::size_t bytes) {
  if (!TryResize(bytes)) throw std::bad_alloc();
}

MemoryBlock::~MemoryBlock() {
  Release();
}

MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      pages_(std::exchange(other.pages_, false)) {}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    pages_ = std::exchange(other.pages_, false);
  }
  return *this;
}

bool MemoryBlock::TryResize(std::size_t bytes) noexcept {
  if (bytes == size_) return true;
  if (bytes == 0) {
    Release();
    return true;
  }
  void* block = nullptr;
  if (pages_) {
    block = platform::ResizeBlock(data_, size_, bytes);
  } else if (bytes < kPagesFrom) {
    block = std::realloc(data_, bytes);
  } else {
    // From the heap into pages, once.
    block = platform::AllocateBlock(bytes);
    if (block != nullptr) {
      if (data_ != nullptr) std::memcpy(block, data_, std::min(size_, bytes));
      std::free(data_);
      pages_ = true;
    }
  }
  if (block == nullptr) return false;
  data_ = static_cast<std::byte*>(block);
  size_ = bytes;
  if (pages_ && bytes >= kHugePagesFrom) platform::HintHugePages(block, bytes);
  return true;
}

void MemoryBlock::Release() noexcept {
  if (pages_) {
    platform::FreeBlock(data_, size_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  size_ = 0;
  pages_ = false;
}

}  // namespace lodrin
