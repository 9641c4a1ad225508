// The web build's memory blocks: the module's heap is one linear memory that grows as a whole,
// so blocks come from the C allocator; it has no pages to move or to back with huge pages.
#include "platform/memory.h"

#include <cstdlib>

namespace lodrin::platform {

void* AllocateBlock(std::size_t bytes) noexcept { return std::malloc(bytes == 0 ? 1 : bytes); }

// realloc keeps the old block when it fails, as the interface asks.
void* ResizeBlock(void* block, std::size_t /*oldBytes*/, std::size_t newBytes) noexcept {
  return std::realloc(block, newBytes == 0 ? 1 : newBytes);
}

void FreeBlock(void* block, std::size_t /*bytes*/) noexcept { std::free(block); }

void HintHugePages(void* /*block*/, std::size_t /*bytes*/) noexcept {}

}  // namespace lodrin::platform
