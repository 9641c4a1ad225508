// Win32: blocks are whole pages from VirtualAlloc.
#include "platform/memory.h"

#include <windows.h>

#include <cstring>

namespace lodrin::platform {

void* AllocateBlock(std::size_t bytes) noexcept {
  return ::VirtualAlloc(nullptr, bytes == 0 ? 1 : bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// The system cannot move pages to a larger range: the block is copied into a new one, and for
// that moment both are held.
void* ResizeBlock(void* block, std::size_t oldBytes, std::size_t newBytes) noexcept {
  void* grown = AllocateBlock(newBytes);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, block, oldBytes < newBytes ? oldBytes : newBytes);
  FreeBlock(block, oldBytes);
  return grown;
}

void FreeBlock(void* block, std::size_t /*bytes*/) noexcept {
  if (block != nullptr) ::VirtualFree(block, 0, MEM_RELEASE);
}

// Large pages on Windows need a privilege that ordinary accounts lack and must be asked for
// when the memory is taken; a hint afterwards has nothing to ask.
void HintHugePages(void* /*block*/, std::size_t /*bytes*/) noexcept {}

}  // namespace lodrin::platform
