// The control point: constructors, the seven text columns and the setter contract.
#include "gcp/GCPoint.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lodrin {
namespace {

TEST(GCPointTest, EmptyPoint) {
  const TGCPoint p;
  EXPECT_EQ(p.GetName(), "");
  EXPECT_FALSE(p.GetEnabled());
  EXPECT_FALSE(p.GetMarked());
  EXPECT_EQ(p.GetImageX(), 0);
  EXPECT_EQ(p.GetImageY(), 0);
  EXPECT_EQ(p.GetMapX(), 0);
  EXPECT_EQ(p.GetMapY(), 0);
  EXPECT_EQ(p.GetMapZ(), 0);
  const TGCPoint fromNone(static_cast<const TGCPoint*>(nullptr));
  EXPECT_EQ(fromNone.GetName(), "");
  EXPECT_FALSE(fromNone.GetEnabled());
}

// A point whose getters are overridden: the copy constructor reads through them.
class ShiftedPoint : public TGCPoint {
 public:
  double GetMapX() const override { return TGCPoint::GetMapX() + 1000; }
  bool GetMarked() const override { return true; }
};

TEST(GCPointTest, CopyTakesValuesThroughTheGettersButNotMarked) {
  ShiftedPoint source;
  source.SetName("N");
  source.SetEnabled(true);
  source.SetImageX(1);
  source.SetImageY(2);
  source.SetMapX(3);
  source.SetMapY(4);
  source.SetMapZ(5);
  const TGCPoint copy(&source);
  EXPECT_EQ(copy.GetName(), "N");
  EXPECT_TRUE(copy.GetEnabled());
  EXPECT_FALSE(copy.GetMarked());
  EXPECT_EQ(copy.GetImageX(), 1);
  EXPECT_EQ(copy.GetImageY(), 2);
  EXPECT_EQ(copy.GetMapX(), 1003);
  EXPECT_EQ(copy.GetMapY(), 4);
  EXPECT_EQ(copy.GetMapZ(), 5);
}

// The point converts to and from the record every reader and writer passes: every field both
// ways (a long name too), through the getters and setters, and Marked never.
TEST(GCPointTest, ConvertsToAndFromTheRecord) {
  const std::string longName(40, 'L');
  const ControlPoint records[] = {
      {"P1", true, 1.5, -2, 512345.678, 6123456.789, -0.0},
      {"", false, 0, 0, 0, 0, 0},
      {longName, true, 1e30, -1e-30, -1, -2, -3},
  };
  for (const ControlPoint& record : records) {
    SCOPED_TRACE(record.name);
    const TGCPoint point(record);
    EXPECT_FALSE(point.GetMarked());
    const ControlPoint back = point.Record();
    EXPECT_EQ(back.name, record.name);
    EXPECT_EQ(back.enabled, record.enabled);
    EXPECT_EQ(back.imageX, record.imageX);
    EXPECT_EQ(back.imageY, record.imageY);
    EXPECT_EQ(back.mapX, record.mapX);
    EXPECT_EQ(back.mapY, record.mapY);
    EXPECT_EQ(back.mapZ, record.mapZ);
    EXPECT_EQ(std::signbit(back.mapZ), std::signbit(record.mapZ));
  }
  // A point whose getters differ from its fields gives what its getters say.
  ShiftedPoint shifted;
  shifted.SetMapX(3);
  EXPECT_EQ(shifted.Record().mapX, 1003);
}

TEST(GCPointTest, LineConstructor) {
  const TGCPoint p(std::string_view("P1 yes 1 2 3 4 5"));
  EXPECT_EQ(p.GetName(), "P1");
  EXPECT_TRUE(p.GetEnabled());
  EXPECT_EQ(p.GetImageX(), 1);
  EXPECT_EQ(p.GetImageY(), 2);
  EXPECT_EQ(p.GetMapX(), 3);
  EXPECT_EQ(p.GetMapY(), 4);
  EXPECT_EQ(p.GetMapZ(), 5);
  const TGCPoint empty(std::string_view(""));
  EXPECT_EQ(empty.GetName(), "");
  EXPECT_FALSE(empty.GetEnabled());
  EXPECT_EQ(empty.GetMapZ(), 0);
}

TEST(GCPointTest, GetColumnText) {
  TGCPoint p;
  p.SetName("Name 1");
  p.SetEnabled(true);
  p.SetImageX(0.5);
  p.SetImageY(-2);
  p.SetMapX(512345.678);
  p.SetMapY(1e20);
  p.SetMapZ(0.00001);
  const char* expected[] = {"Name 1", "Yes", "0.5", "-2", "512345.678", "1E20", "1E-5"};
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(p.GetColumnText(k), expected[k]);
  }
  EXPECT_EQ(p.GetColumnText(-1), "");
  EXPECT_EQ(p.GetColumnText(7), "");
  p.SetEnabled(false);
  EXPECT_EQ(p.GetColumnText(1), "No");
}

TEST(GCPointTest, SetColumnText) {
  struct Case {
    int column;
    const char* text;
    const char* shown;  // GetColumnText of the column afterwards
  };
  const Case cases[] = {
      {0, " spaced name ", " spaced name "},
      {1, "yes", "Yes"},
      {1, "No", "No"},
      {1, "YeS", "Yes"},
      {1, " yes", "No"},
      {1, "ja", "No"},
      {2, "1,5", "1.5"},
      {3, "-2.5E2", "-250"},
      {4, "abc", "0"},
      {5, " 7 ", "7"},
      {6, "1.2.3", "0"},
  };
  TGCPoint p;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + " " + c.text);
    p.SetMapX(99);
    p.SetColumnText(c.column, c.text);
    EXPECT_EQ(p.GetColumnText(c.column), c.shown);
  }
  // Out-of-range columns change nothing.
  p.SetColumnText(7, "5");
  p.SetColumnText(-1, "5");
  EXPECT_EQ(p.GetColumnText(0), " spaced name ");
  EXPECT_EQ(p.GetMapX(), 99);
}

TEST(GCPointTest, SettersStoreWithoutChecks) {
  TGCPoint p;
  p.SetMarked(true);
  EXPECT_TRUE(p.GetMarked());
  p.SetMapX(-1e308);
  EXPECT_EQ(p.GetMapX(), -1e308);
  p.SetName(std::string("a\tb\0c", 5));
  EXPECT_EQ(p.GetName().size(), 5u);
}

}  // namespace
}  // namespace lodrin

namespace lodrin {
namespace {

// Names of up to 10 bytes stand inside the point, longer ones on the heap; every change between
// the two, and a name set from a view of itself, keeps the bytes.
TEST(CompactNameTest, InlineAndHeapNames) {
  std::string long_name;
  for (int k = 0; k < 40; ++k) long_name += static_cast<char>('A' + k % 26);
  const std::string with_zero("a\0b", 3);
  TGCPoint p;
  std::vector<std::string> names = {with_zero, std::string(), long_name};
  for (std::size_t n = 0; n <= 12; ++n) names.push_back(long_name.substr(n, n));  // every inline length
  for (const std::string& name : names) {
    p.SetName(name);
    EXPECT_EQ(p.GetName(), name);
    TGCPoint copy(&p);
    EXPECT_EQ(copy.GetName(), name);
    TGCPoint other;
    other.SetName(long_name);
    TGCPoint over(&other);
    over.SetName(name);  // a heap name replaced
    EXPECT_EQ(over.GetName(), name);
  }
  p.SetName(long_name);
  p.SetName(p.GetName());  // heap name from itself
  EXPECT_EQ(p.GetName(), long_name);
  p.SetName(p.GetName().substr(3, 9));  // from the heap block into the point
  EXPECT_EQ(p.GetName(), "DEFGHIJKL");
  p.SetName(p.GetName().substr(1));  // inline, overlapping
  EXPECT_EQ(p.GetName(), "EFGHIJKL");
  p.SetName(p.GetName().substr(2, 4));
  EXPECT_EQ(p.GetName(), "GHIJ");
}

}  // namespace
}  // namespace lodrin
