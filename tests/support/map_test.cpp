/*
 * Writes small files into a temporary folder, maps them with TMap and checks the elements that
 * come back as doubles. Constructing a TMap does not map the file: MapFile must succeed before
 * ReadValue can deliver anything. ReadValue tells by its result whether the element could be read,
 * and a failed read sets the output to 0.
 */
#include <cerrno>

#include "support/MapUnit.h"
#include "tests/common/temp_dir.h"

namespace lodrin {
namespace {

using testing::TempDirTest;
using testing::WriteBytes;

class MapTest : public TempDirTest {
 protected:
  // Maps bytes as elements of a type and reads elements 0..count-1.
  std::vector<double> Read(const std::vector<std::uint8_t>& bytes, ElementType type, bool big_endian,
                           std::uint32_t count) {
    WriteBytes(File("f.bin"), bytes);
    TMap map(File("f.bin"), type, 0, big_endian);
    EXPECT_TRUE(map.MapFile());
    std::vector<double> values;
    for (std::uint32_t i = 0; i < count; ++i) {
      // Starting at -1 exposes a read that reports success without storing a value, even where 0
      // is expected.
      double v = -1;
      EXPECT_TRUE(map.ReadValue(i, v)) << i;
      values.push_back(v);
    }
    return values;
  }
};

TEST_F(MapTest, ElementTypesAndByteOrders) {
  using V = std::vector<double>;
  // Bits count from the most significant down, and a set bit reads as 255: 0xA0 is 10100000, so
  // elements 0 and 2 are set.
  EXPECT_EQ(Read({0xA0}, element_type::kBit, false, 8), (V{255, 0, 255, 0, 0, 0, 0, 0}));
  // Low byte first, FF FE is 0xFEFF, which is -257 as a signed value; high byte first it is
  // 0xFFFE, or -2.
  EXPECT_EQ(Read({0xFF, 0xFE}, element_type::kInt16, false, 1), V{-257});
  EXPECT_EQ(Read({0xFF, 0xFE}, element_type::kInt16, true, 1), V{-2});
  EXPECT_EQ(Read({0xFF, 0xFE}, element_type::kUInt16, false, 1), V{0xFEFF});
  EXPECT_EQ(Read({0xFF, 0xFE}, element_type::kUInt16, true, 1), V{0xFFFE});
  EXPECT_EQ(Read({0xFF, 0xFF, 0xFF, 0xFE}, element_type::kInt32, true, 1), V{-2});
  EXPECT_EQ(Read({0xFE, 0xFF, 0xFF, 0xFF}, element_type::kInt32, false, 1), V{-2});
  EXPECT_EQ(Read({0xC8, 0x01}, element_type::kUnsignedByte, false, 2), (V{200, 1}));
  // 32-bit floats are always read in stored order.
  EXPECT_EQ(Read({0x00, 0x00, 0xC0, 0x3F}, element_type::kFloat32, true, 1), V{1.5});
  // These types read as 0 with success. The bytes are non-zero so that the 0 can't come from the
  // data.
  for (ElementType t : {element_type::kByte, element_type::kThreeBytes, element_type::kEightBytes,
                        element_type::kPoint2D, element_type::kByte10}) {
    EXPECT_EQ(Read(std::vector<std::uint8_t>(16, 0x55), t, false, 1), V{0}) << int{t};
  }
}

TEST_F(MapTest, PartialLastElementAndEnd) {
  WriteBytes(File("five"), {1, 2, 3, 4, 5});
  TMap map(File("five"), element_type::kUInt16, 0, false);
  ASSERT_TRUE(map.MapFile());
  EXPECT_EQ(map.FileSize(), 5u);
  // Only whole elements count, 5 / 2 = 2, yet element 2 is still readable below. A loop up to
  // ElementCount therefore skips the partial last element.
  EXPECT_EQ(map.ElementCount(), 2u);
  double v = -1;
  EXPECT_TRUE(map.ReadValue(2, v));
  EXPECT_EQ(v, 5.0);  // byte 4 with a zero byte
  EXPECT_FALSE(map.ReadValue(3, v));
  EXPECT_EQ(v, 0.0);
  // A huge element number never wraps onto an earlier byte.
  TMap points(File("five"), element_type::kPoint2D, 0, false);
  ASSERT_TRUE(points.MapFile());
  // At 16 bytes each, this element starts at 2^32, which 32-bit arithmetic would turn into offset
  // 0.
  EXPECT_FALSE(points.ReadValue(0x10000000u, v));
  EXPECT_EQ(TMap(File("five"), element_type::kBit, 0, false).ElementCount(), 0u);  // before MapFile
}

TEST_F(MapTest, MapFileFailures) {
  WriteBytes(File("empty"), {});
  WriteBytes(File("one"), {1});
  // An empty name fails in the constructor, while a missing file is reported only by MapFile.
  EXPECT_THROW(TMap("", element_type::kUnsignedByte, 0, false), EMapError);

  TMap missing(File("missing"), element_type::kUnsignedByte, 0, false);
  EXPECT_FALSE(missing.MapFile());
  EXPECT_EQ(missing.LastError(), static_cast<std::uint32_t>(ENOENT));
  double v = -1;
  EXPECT_FALSE(missing.ReadValue(0, v));
  EXPECT_EQ(v, 0.0);

  TMap empty(File("empty"), element_type::kUnsignedByte, 0, false);
  EXPECT_FALSE(empty.MapFile());
  EXPECT_NE(empty.LastError(), 0u);

  // Access mode 1 is refused and LastError stays as it was.
  TMap refused(File("one"), element_type::kUnsignedByte, 1, false);
  // A refusal leaves no error code, so callers must go by the result of MapFile, not by LastError.
  EXPECT_FALSE(refused.MapFile());
  EXPECT_EQ(refused.LastError(), 0u);
  EXPECT_FALSE(refused.ReadValue(0, v));
}

}  // namespace
}  // namespace lodrin
