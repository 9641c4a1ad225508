// Memory for large growable stores, and memory hints.
#pragma once

#include <cstddef>

namespace lodrin::platform {

// A block of at least `bytes` bytes for a store that may grow to many megabytes, taken from the
// system in whole pages; nullptr when it cannot be had. Its contents are undefined.
void* AllocateBlock(std::size_t bytes) noexcept;
// Grows (or shrinks) a block from AllocateBlock, keeping its first min(oldBytes, newBytes)
// bytes; where the system can move pages this copies nothing, and the old and the new block
// are never held together. nullptr when it cannot be had; the old block then stays valid.
void* ResizeBlock(void* block, std::size_t oldBytes, std::size_t newBytes) noexcept;
void FreeBlock(void* block, std::size_t bytes) noexcept;

// Asks the system to back a block from AllocateBlock or ResizeBlock (all of its pages) with huge
// pages where it can, so that filling a large block costs a few page faults instead of one per
// 4 KiB. A hint: without it the memory works the same, and the block can still be resized.
void HintHugePages(void* block, std::size_t bytes) noexcept;

}  // namespace lodrin::platform
