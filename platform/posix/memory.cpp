#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace lodrin::platform {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

void* Map(std::size_t bytes) noexcept {
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

}  // namespace

// A block that can hold a huge page starts on a huge-page boundary, so that huge pages can back
// all of it, not only what lies between the first and the last boundary inside it: one huge page
// more is reserved, and the pages before the boundary and after the block go back.
void* AllocateBlock(std::size_t bytes) noexcept {
  if (bytes < kHugePage) return Map(bytes == 0 ? 1 : bytes);
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t length = (bytes + page - 1) & ~(page - 1);
  if (length > SIZE_MAX - kHugePage) return nullptr;
  void* reserved = Map(length + kHugePage);
  if (reserved == nullptr) return Map(bytes);
  const auto start = reinterpret_cast<std::uintptr_t>(reserved);
  const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (begin > start) ::munmap(reserved, begin - start);
  if (start + kHugePage > begin) ::munmap(reinterpret_cast<void*>(begin + length), start + kHugePage - begin);
  return reinterpret_cast<void*>(begin);
}

void* ResizeBlock(void* block, std::size_t oldBytes, std::size_t newBytes) noexcept {
  if (newBytes == 0) newBytes = 1;
#ifdef MREMAP_MAYMOVE
  // The pages move to a larger range as they are: nothing is copied or touched. A block that
  // grows to hold huge pages moves to a huge-page boundary, as a new one starts there: its huge
  // pages then move whole instead of being split, and huge pages can back the new part.
  if (newBytes >= kHugePage && newBytes > oldBytes) {
    if (void* target = AllocateBlock(newBytes); target != nullptr) {
      void* moved = ::mremap(block, oldBytes, newBytes, MREMAP_MAYMOVE | MREMAP_FIXED, target);
      if (moved != MAP_FAILED) return moved;
      FreeBlock(target, newBytes);
    }
  }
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
  // madvise takes whole pages: every page of the block, its last one too. Advising only the
  // pages that lie wholly inside it would split the mapping in two, and a later mremap of the
  // block then fails (EFAULT: the range spans two mappings).
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes + page - 1) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace lodrin::platform
