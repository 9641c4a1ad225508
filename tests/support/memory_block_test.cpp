// The memory behind every large store, and the store of elements with stable addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/MemoryBlock.h"
#include "support/StableStore.h"

namespace lodrin {
namespace {

// From the heap into pages, across the huge-page size and back, also from sizes that are no
// whole number of pages (a block offered huge pages must still grow): the contents stay, and 0
// releases the block.
TEST(MemoryBlockTest, ResizingKeepsTheContents) {
  MemoryBlock block(1000);
  ASSERT_NE(block.data(), nullptr);
  EXPECT_EQ(block.size(), 1000u);
  for (std::size_t i = 0; i < 1000; ++i) block.data()[i] = static_cast<std::byte>(i);
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  for (const std::size_t bytes :
       {std::size_t{100'000}, 4 * kMiB + 1, 8 * kMiB + 3, 8 * kMiB + 4099, 3 * kMiB, std::size_t{500}}) {
    SCOPED_TRACE(bytes);
    ASSERT_TRUE(block.TryResize(bytes));
    EXPECT_EQ(block.size(), bytes);
    for (std::size_t i = 0; i < 500; ++i) ASSERT_EQ(block.data()[i], static_cast<std::byte>(i));
    block.data()[bytes - 1] = std::byte{7};
  }
  ASSERT_TRUE(block.TryResize(0));
  EXPECT_EQ(block.data(), nullptr);
  EXPECT_EQ(block.size(), 0u);
  EXPECT_EQ(MemoryBlock(0).data(), nullptr);
}

TEST(MemoryBlockTest, MovingHandsTheBlockOver) {
  MemoryBlock a(4096);
  std::byte* bytes = a.data();
  MemoryBlock b = std::move(a);
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_EQ(b.data(), bytes);
  MemoryBlock c(100);
  c = std::move(b);
  EXPECT_EQ(c.data(), bytes);
  EXPECT_EQ(c.size(), 4096u);
}

// An element of 4 KiB, so that a block of 4 MiB holds 1024 of them and a few thousand span
// several blocks. It counts the living elements and can refuse to be made.
struct Page {
  static inline int living = 0;
  explicit Page(int v, bool refuse = false) : value(v) {
    if (refuse) throw std::runtime_error("refused");
    ++living;
  }
  ~Page() { --living; }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  int value;
  char fill[4096 - sizeof(int)];
};

TEST(StableStoreTest, ElementsKeepTheirAddressesAcrossBlocks) {
  {
    StableStore<Page> store;
    std::vector<const Page*> addresses;
    for (int i = 0; i < 3500; ++i) addresses.push_back(&store.emplace_back(i));
    EXPECT_EQ(store.size(), 3500u);
    EXPECT_EQ(Page::living, 3500);
    for (int i = 0; i < 3500; ++i) {
      ASSERT_EQ(&store[static_cast<std::size_t>(i)], addresses[static_cast<std::size_t>(i)]) << i;
      ASSERT_EQ(store[static_cast<std::size_t>(i)].value, i);
    }
    // A constructor that throws adds nothing.
    EXPECT_THROW(store.emplace_back(-1, true), std::runtime_error);
    EXPECT_EQ(store.size(), 3500u);

    store.clear();
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(Page::living, 0);
    // Filled again, it starts at the first block's first place.
    EXPECT_EQ(&store.emplace_back(7), addresses[0]);
    EXPECT_EQ(store[0].value, 7);
  }
  EXPECT_EQ(Page::living, 0);
}

TEST(StableStoreTest, SmallElements) {
  StableStore<std::string> store;
  for (int i = 0; i < 2000; ++i)
    store.emplace_back(std::to_string(i) + " a text too long for the small buffer");
  for (int i = 0; i < 2000; ++i)
    ASSERT_EQ(store[static_cast<std::size_t>(i)],
              std::to_string(i) + " a text too long for the small buffer");
}

}  // namespace
}  // namespace lodrin
