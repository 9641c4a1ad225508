/*
 * Checks how TUnLimitedArray rounds its capacity and keeps its contents while growing. Capacity
 * counts elements, but Data points to raw bytes, so the tests copy each point with memcpy at 16
 * bytes per element.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/UnlimArr.h"

namespace lodrin {
namespace {

TEST(UnLimitedArrayTest, CapacityIsOneStepAboveTheRequest) {
  struct Case {
    std::int32_t initial, grow_by;
    std::uint32_t capacity;
  } cases[] = {{100, 100, 200}, {-5, -1, 110}, {0, 0, 110}, {250, 100, 300}, {1, 1, 2}};
  // Capacity is (initial / step + 1) * step in whole numbers: 250 by 100 gives 300, and 100 by 100
  // gives 200 although 100 is already a multiple. Zero or negative arguments end at 110, as 100 by
  // 10 would.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.initial);
    TUnLimitedArray array(element_type::kPoint2D, c.initial, c.grow_by);
    EXPECT_EQ(array.Capacity(), c.capacity);
    EXPECT_NE(array.Data(), nullptr);
  }
}

TEST(UnLimitedArrayTest, GrowthKeepsContents) {
  TUnLimitedArray array(element_type::kPoint2D, 100, 100);
  for (std::uint32_t i = 0; i < 200; ++i) {
    const double xy[2] = {i * 1.0, i * 2.0};
    std::memcpy(array.Data() + i * 16, xy, 16);
  }
  std::byte* before = array.Data();
  // A request that just fits changes nothing, so earlier pointers from Data still hold; one more
  // element moves the capacity to the next step.
  array.EnsureCapacity(200);
  EXPECT_EQ(array.Capacity(), 200u);
  EXPECT_EQ(array.Data(), before);
  array.EnsureCapacity(201);
  EXPECT_EQ(array.Capacity(), 300u);
  array.EnsureCapacity(950);
  EXPECT_EQ(array.Capacity(), 1000u);
  array.EnsureCapacity(1000);
  EXPECT_EQ(array.Capacity(), 1000u);
  for (std::uint32_t i = 0; i < 200; ++i) {
    double xy[2];
    std::memcpy(xy, array.Data() + i * 16, 16);
    ASSERT_EQ(xy[0], i * 1.0);
    ASSERT_EQ(xy[1], i * 2.0);
  }
}

TEST(UnLimitedArrayTest, EdgesOfTheRange) {
  // Bits have size 0: no storage whatever the capacity.
  TUnLimitedArray bits(element_type::kBit, 10, 10);
  EXPECT_EQ(bits.Capacity(), 20u);
  EXPECT_EQ(bits.Data(), nullptr);
  // A request whose next step lies beyond 32 bits fails cleanly and keeps the old storage.
  TUnLimitedArray array(element_type::kPoint2D, 100, 100);
  std::byte* before = array.Data();
  // With a step of 100 the next capacity would be 4294967300, five more than 32 bits can hold.
  EXPECT_THROW(array.EnsureCapacity(UINT32_MAX), std::bad_alloc);
  EXPECT_EQ(array.Capacity(), 200u);
  EXPECT_EQ(array.Data(), before);
}

}  // namespace
}  // namespace lodrin
