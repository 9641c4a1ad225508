#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace lodrin::platform {

void* AllocateBlock(std::size_t bytes) noexcept {
  void* block = ::mmap(nullptr, bytes == 0 ? 1 : bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void* ResizeBlock(void* block, std::size_t oldBytes, std::size_t newBytes) noexcept {
  if (newBytes == 0) newBytes = 1;
#ifdef MREMAP_MAYMOVE
  // The pages move to a larger range as they are: nothing is copied or touched.
  void* grown = ::mremap(block, oldBytes == 0 ? 1 : oldBytes, newBytes, MREMAP_MAYMOVE);
  return grown == MAP_FAILED ? nullptr : grown;
#else
  void* grown = AllocateBlock(newBytes);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, block, oldBytes < newBytes ? oldBytes : newBytes);
  FreeBlock(block, oldBytes);
  return grown;
#endif
}

void FreeBlock(void* block, std::size_t bytes) noexcept {
  if (block != nullptr) ::munmap(block, bytes == 0 ? 1 : bytes);
}

void HintHugePages(void* block, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  // madvise takes whole pages: the pages that lie wholly inside the block.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace lodrin::platform
