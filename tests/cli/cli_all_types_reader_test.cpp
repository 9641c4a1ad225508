// The reader's all-types mode behind --all-types: the layouts of the seven extra types, their
// optional Z and M values, and the bounds checks on malformed records. The default reader must
// give no points for any of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shape/Shape.h"
#include "tests/common/temp_dir.h"
#include "tests/shape/shape_fixtures.h"

namespace lodrin::testing {
namespace {

struct V {
  double x, y, z, m;
};

// Box, NumParts, NumPoints, part starts, [part types], points, then the optional Z and M blocks
// (range + array), each written only when given.
Bytes PartsContent(std::int32_t type, const std::vector<std::int32_t>& parts, const std::vector<V>& points,
                   bool withZ, bool withM, bool partTypes = false) {
  Bytes b;
  b.LE32(type).Zeros(32).LE32(static_cast<std::int32_t>(parts.size())).LE32(static_cast<std::int32_t>(points.size()));
  for (std::int32_t p : parts) b.LE32(p);
  if (partTypes)
    for (std::size_t k = 0; k < parts.size(); ++k) b.LE32(static_cast<std::int32_t>(k % 2));  // strip, fan
  for (const V& p : points) b.LEDouble(p.x).LEDouble(p.y);
  if (withZ) {
    b.LEDouble(-999).LEDouble(999);
    for (const V& p : points) b.LEDouble(p.z);
  }
  if (withM) {
    b.LEDouble(-888).LEDouble(888);
    for (const V& p : points) b.LEDouble(p.m);
  }
  return b;
}

Bytes MultiPointsContent(std::int32_t type, const std::vector<V>& points, bool withZ, bool withM) {
  Bytes b;
  b.LE32(type).Zeros(32).LE32(static_cast<std::int32_t>(points.size()));
  for (const V& p : points) b.LEDouble(p.x).LEDouble(p.y);
  if (withZ) {
    b.LEDouble(-999).LEDouble(999);
    for (const V& p : points) b.LEDouble(p.z);
  }
  if (withM) {
    b.LEDouble(-888).LEDouble(888);
    for (const V& p : points) b.LEDouble(p.m);
  }
  return b;
}

struct Case {
  std::string name;
  Bytes content;
  std::vector<ShapePoint> expected;  // in the all-types mode
};

class AllTypesReader : public TempDirTest {};

TEST_F(AllTypesReader, ExtraTypesAndMalformedRecords) {
  const std::vector<V> three = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  const std::vector<ShapePoint> xyzm = {Pt(1, 2, 3, 4), Pt(5, 6, 7, 8), Pt(9, 10, 11, 12)};
  const std::vector<ShapePoint> xyz = {Pt(1, 2, 3), Pt(5, 6, 7), Pt(9, 10, 11)};
  const std::vector<ShapePoint> xym = {Pt(1, 2, 0, 4), Pt(5, 6, 0, 8), Pt(9, 10, 0, 12)};
  const std::vector<ShapePoint> xy = {Pt(1, 2), Pt(5, 6), Pt(9, 10)};

  Bytes truncatedZ = PartsContent(15, {0}, three, true, false);
  Bytes cutZ;  // the Z block ends one value early: Z is left out, X and Y stay
  cutZ.Append(std::vector<std::uint8_t>(truncatedZ.Data().begin(), truncatedZ.Data().end() - 8));
  // NumParts claims more part starts (and part types) than the record holds.
  Bytes hugeParts = PartsContent(31, {0, 1}, three, true, false, true);
  std::vector<std::uint8_t> raw = hugeParts.Data();
  PutLE32(raw, 36, 1000);
  Bytes tooManyParts;
  tooManyParts.Append(raw);
  // MultiPatch part types take room: a record that would fit without them does not fit.
  Bytes noPartTypes = PartsContent(31, {0, 1}, three, false, false, false);
  // Points past the end of the file.
  Bytes manyPoints = MultiPointsContent(18, three, false, false);
  raw = manyPoints.Data();
  PutLE32(raw, 36, 4);
  Bytes tooManyPoints;
  tooManyPoints.Append(raw);
  // Part starts out of order.
  Bytes badStarts = PartsContent(23, {2, 1}, three, false, true);

  const std::vector<Case> cases = {
      {"PolygonZ with M", PartsContent(15, {0, 2}, three, true, true), xyzm},
      {"PolygonZ without M", PartsContent(15, {0}, three, true, false), xyz},
      {"PolygonZ with a cut Z block", cutZ, xy},
      {"PolyLineM", PartsContent(23, {0, 1}, three, false, true), xym},
      {"PolygonM without M", PartsContent(25, {0}, three, false, false), xy},
      {"MultiPointZ", MultiPointsContent(18, three, true, true), xyzm},
      {"MultiPointZ without M", MultiPointsContent(18, three, true, false), xyz},
      {"MultiPointM", MultiPointsContent(28, three, false, true), xym},
      {"PointM", Bytes().LE32(21).LEDouble(1).LEDouble(2).LEDouble(4), {Pt(1, 2, 0, 4)}},
      {"PointM without M", Bytes().LE32(21).LEDouble(1).LEDouble(2), {Pt(1, 2)}},
      {"PointM cut inside Y", Bytes().LE32(21).LEDouble(1).Zeros(4), {}},
      {"MultiPatch", PartsContent(31, {0, 1}, three, true, true, true), xyzm},
      {"MultiPatch without M", PartsContent(31, {0, 2}, three, true, false, true), xyz},
      {"MultiPatch with too many parts", tooManyParts, {}},
      {"MultiPatch without room for part types", noPartTypes, {}},
      {"MultiPointZ with too many points", tooManyPoints, {}},
      // Each part runs from its own start to the next one's: the second start lies before the
      // first, so the first part is empty and the second runs from 1 to the end.
      {"PolyLineM with part starts out of order", badStarts, {Pt(5, 6, 0, 8), Pt(9, 10, 0, 12)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record under test comes last, so that the end of its content is the end of the file.
    const std::string path = ShapeSetBuilder().Record(PointContent(70, 80)).Record(c.content).Write(File("set"));
    TShapeFile file;
    ASSERT_TRUE(file.Open(path));
    // Default: only the Point record before it gives a point.
    EXPECT_EQ(Walk(file), (std::vector<ShapePoint>{Pt(70, 80)}));
    file.SetAllTypes(true);
    std::vector<ShapePoint> expected = {Pt(70, 80)};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(Walk(file), expected);
    file.SetAllTypes(false);
    EXPECT_EQ(Walk(file), (std::vector<ShapePoint>{Pt(70, 80)}));
  }
}

}  // namespace
}  // namespace lodrin::testing
