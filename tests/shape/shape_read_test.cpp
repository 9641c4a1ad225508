/*
 * Builds small shapefile sets, a .shp with its .shx index, opens them with TShapeFile and compares
 * what comes back with known points and counts. A typical test encodes record contents with the
 * fixture functions, lets ShapeSetBuilder assemble the two files, in some tests patches or cuts
 * their bytes, writes them and calls Open before asking for records. Open's outcome is judged by
 * its return value together with LastError and Mode, and the record data by the accessors and by
 * the points Walk gathers. Two tests take files from external tools instead, so the fixtures' own
 * encoding is not the only witness. The error texts and type names are checked without a file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>

#include "platform/fs.h"
#include "shape/Shape.h"
#include "tests/shape/shape_fixtures.h"

namespace lodrin {
namespace {

using testing::Bytes;
using testing::HaveTool;
using testing::HeaderFields;
using testing::MultiPointContent;
using testing::NullContent;
using testing::PointContent;
using testing::PointZContent;
using testing::PolyContent;
using testing::Pt;
using testing::RunTool;
using testing::ShapeSetBuilder;
using testing::Walk;
using testing::Xy;

class ShapeReadTest : public testing::TempDirTest {};

// ---- every type the reader handles, walked the way the conversion walks them ----

TEST_F(ShapeReadTest, WalksEveryReadableType) {
  struct Case {
    const char* name;
    // Only the file header gets this value. The type inside each content is set by whatever builds
    // that content.
    std::int32_t fileType;
    std::vector<Bytes> records;
    // Points of the records strung together in file order. A record without points leaves no trace
    // here, so only the record count shows that it was seen.
    std::vector<ShapePoint> expected;
  };
  const std::vector<Case> cases = {
      {"Point",
       1,
       {PointContent(1.5, -2.5), PointContent(512345.678, 6123456.789)},
       {Pt(1.5, -2.5), Pt(512345.678, 6123456.789)}},
      {"PolyLine two parts",
       3,
       {PolyContent(3, {0, 3}, {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}})},
       {Pt(0, 1), Pt(2, 3), Pt(4, 5), Pt(6, 7), Pt(8, 9)}},
      {"Polygon",
       5,
       {PolyContent(5, {0}, {{0, 0}, {0, 1}, {1, 1}, {0, 0}})},
       {Pt(0, 0), Pt(0, 1), Pt(1, 1), Pt(0, 0)}},
      {"MultiPoint",
       8,
       {MultiPointContent({{1, 2}, {3, 4}, {5, 6}, {7, 8}})},
       {Pt(1, 2), Pt(3, 4), Pt(5, 6), Pt(7, 8)}},
      {"PointZ", 11, {PointZContent(1, 2, 3, 4)}, {Pt(1, 2, 3, 4)}},
      // Z from the Z array and M from the M array, never the ranges before them.
      {"PolyLineZ",
       13,
       {PolyContent(13, {0}, {{1, 2}, {3, 4}, {5, 6}}, {10, 20, 30}, std::vector<double>{-1, -2, -3})},
       {Pt(1, 2, 10, -1), Pt(3, 4, 20, -2), Pt(5, 6, 30, -3)}},
      // The reader goes by each record's own type, not by the file header's.
      {"mixed types in one file",
       3,
       {PointContent(9, 9), PolyContent(3, {0}, {{1, 1}, {2, 2}})},
       {Pt(9, 9), Pt(1, 1), Pt(2, 2)}},
      {"types without points",
       3,
       {Bytes().LE32(31), Bytes().LE32(21).LEDouble(1).LEDouble(2).LEDouble(3), NullContent()},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeSetBuilder set(HeaderFields{.shapeType = c.fileType});
    for (const Bytes& r : c.records) set.Record(r);
    TShapeFile file;
    ASSERT_TRUE(file.Open(set.Write(File("t"))));
    EXPECT_EQ(file.LastError(), 0);
    EXPECT_EQ(file.Mode(), ShapeFileMode::Read);
    EXPECT_EQ(file.ShapeType(), c.fileType);
    // Records without points count too: the last case has three records and no points, so a count
    // taken from the points would give 0.
    EXPECT_EQ(file.RecordCount(), static_cast<std::int32_t>(c.records.size()));
    EXPECT_EQ(Walk(file), c.expected);
  }
}

TEST_F(ShapeReadTest, CountsPerRecordType) {
  ShapeSetBuilder set;
  // Record numbers are the order of these chained calls, counted from 0, and the rows further down
  // refer to them.
  set.Record(PointContent(1, 2))
      .Record(PolyContent(3, {0, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}))
      .Record(MultiPointContent({{0, 0}, {1, 1}, {2, 2}, {3, 3}}))
      .Record(PointZContent(1, 2, 3, 4))
      .Record(NullContent());
  TShapeFile file;
  ASSERT_TRUE(file.Open(set.Write(File("c"))));
  ASSERT_EQ(file.RecordCount(), 5);
  struct Row {
    // part0 and part1 are the point counts expected for parts 0 and 1. Records without a part
    // table answer alike for both, so the MultiPoint gives its 4 points for part 1 although
    // PartCount is 1.
    std::int32_t record, parts, points, part0, part1;
  };
  // Row 1 comes from Parts [0, 3] over five points: part 0 runs from 0 to 3 and has 3 points, part
  // 1 from 3 to 5 and has 2. The null record gives 0 in each column.
  const Row rows[] = {{0, 1, 1, 1, 1}, {1, 2, 5, 3, 2}, {2, 1, 4, 4, 4}, {3, 1, 1, 1, 1}, {4, 0, 0, 0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.record);
    EXPECT_EQ(file.PartCount(r.record), r.parts);
    EXPECT_EQ(file.PointCount(r.record), r.points);
    EXPECT_EQ(file.PartPointCount(r.record, 0), r.part0);
    EXPECT_EQ(file.PartPointCount(r.record, 1), r.part1);
  }
  EXPECT_EQ(file.GetPoint(1, 1, 0), Pt(3, 3));  // Parts [0, 3]: part 1 starts at Points[3]
  EXPECT_EQ(file.GetPoint(2, 0, 2), Pt(2, 2));  // MultiPoint: the part is not looked at
  EXPECT_EQ(file.GetPoint(2, 5, 2), Pt(2, 2));
}

TEST_F(ShapeReadTest, NullRecordsInsidePolyLineFileAddNoPoints) {
  ShapeSetBuilder set;
  // The null record sits between two lines. A reader that stopped at it would lose (3, 3) and (4,
  // 4), and one that kept the previous record's counts would repeat (1, 1) and (2, 2).
  set.Record(PolyContent(3, {0}, {{1, 1}, {2, 2}}))
      .Record(NullContent())
      .Record(PolyContent(3, {0, 1}, {{3, 3}, {4, 4}}));
  TShapeFile file;
  ASSERT_TRUE(file.Open(set.Write(File("n"))));
  EXPECT_EQ(file.PartCount(1), 0);
  EXPECT_EQ(file.GetPoint(1, 0, 0), Pt(0, 0));
  EXPECT_EQ(Walk(file), (std::vector<ShapePoint>{Pt(1, 1), Pt(2, 2), Pt(3, 3), Pt(4, 4)}));
}

// ---- Open: existence, mapping and header agreement ----

TEST_F(ShapeReadTest, HeaderMismatchCodesInTheirOrder) {
  struct Case {
    const char* name;
    HeaderFields index;
    std::int32_t expected;
  };
  const HeaderFields main;
  // Edits a copy of main, so an index header differs from the main file's header in just the
  // fields its case names.
  auto with = [&](auto change) {
    HeaderFields h = main;
    change(h);
    return h;
  };
  // Most cases change one field. The two that change two fields pin the order: code before Ymax,
  // version before shape type. Values such as 1e-300 and 100.00000000000001, the double next above
  // 100, are there because the comparison has no tolerance.
  const Case cases[] = {
      {"file code", with([](HeaderFields& h) { h.fileCode = 9995; }), shape_error::kFileCodeDiffers},
      {"version", with([](HeaderFields& h) { h.version = 1001; }), shape_error::kVersionDiffers},
      {"shape type", with([](HeaderFields& h) { h.shapeType = 5; }), shape_error::kShapeTypeDiffers},
      {"Xmin", with([](HeaderFields& h) { h.xmin = -0.5; }), shape_error::kXminDiffers},
      {"Ymin", with([](HeaderFields& h) { h.ymin = 1e-300; }), shape_error::kYminDiffers},
      {"Xmax", with([](HeaderFields& h) { h.xmax = 100.00000000000001; }), shape_error::kXmaxDiffers},
      {"Ymax", with([](HeaderFields& h) { h.ymax = 99; }), shape_error::kYmaxDiffers},
      {"version and type: the first difference wins", with([](HeaderFields& h) {
         h.version = 7;
         h.shapeType = 8;
       }),
       shape_error::kVersionDiffers},
      {"code and Ymax", with([](HeaderFields& h) {
         h.fileCode = 1;
         h.ymax = 1;
       }),
       shape_error::kFileCodeDiffers},
      {"Z and M ranges are not compared", with([](HeaderFields& h) {
         h.zmin = -5;
         h.zmax = 5;
         h.mmin = 1;
         h.mmax = 2;
       }),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two builders are needed because one would write the same header into both files. The single
    // record is the same in each, so only the headers can disagree.
    ShapeSetBuilder set(main);
    set.Record(PolyContent(3, {0}, {{1, 1}}));
    ShapeSetBuilder indexSet(c.index);
    indexSet.Record(PolyContent(3, {0}, {{1, 1}}));
    testing::WriteBytes(File("h.shp"), set.Shp());
    testing::WriteBytes(File("h.shx"), indexSet.Shx());
    TShapeFile file;
    // Open returns true only for code 0, yet Mode is Read after a mismatch as well. A caller has
    // to go by the return value or LastError, since Mode does not tell the two apart.
    EXPECT_EQ(file.Open(File("h.shp")), c.expected == 0);
    EXPECT_EQ(file.LastError(), c.expected);
    EXPECT_EQ(file.Mode(), ShapeFileMode::Read);
    // The header values are taken before the comparison.
    EXPECT_EQ(file.FileCode(), 9994);
    EXPECT_EQ(file.Version(), 1000);
    // FileLength is in bytes, while the header itself stores the length in 16-bit words.
    EXPECT_EQ(file.FileLength(), static_cast<std::int32_t>(set.Shp().size()));
    EXPECT_FALSE(ShapeErrorText(c.expected).empty());
  }
}

// Neither a byte comparison nor a plain != passes here. 0.0 and -0.0 differ in their bytes but
// count as equal, and two NaNs are unequal to != but count as agreeing. A NaN against a number is
// still a difference.
TEST_F(ShapeReadTest, BoxValuesCompareAsFloats) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double mainXmin, indexXmin;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"zero and negative zero are equal", 0.0, -0.0, 0},
      {"NaN in both headers", nan, nan, 0},
      {"NaN in one header", nan, 1.0, shape_error::kXminDiffers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No records are added: two headers with nothing after them are enough for Open to succeed.
    ShapeSetBuilder set(HeaderFields{.xmin = c.mainXmin});
    ShapeSetBuilder index(HeaderFields{.xmin = c.indexXmin});
    testing::WriteBytes(File("b.shp"), set.Shp());
    testing::WriteBytes(File("b.shx"), index.Shx());
    TShapeFile file;
    EXPECT_EQ(file.Open(File("b.shp")), c.expected == 0);
    EXPECT_EQ(file.LastError(), c.expected);
  }
}

TEST_F(ShapeReadTest, HeadersThatAgreeNeedNotHoldTheUsualCodes) {
  // The codes are compared between the two files and not with 9994 and 1000. Write gives both
  // files the same header fields, so 1234 and 7 agree.
  ShapeSetBuilder set(HeaderFields{.fileCode = 1234, .version = 7});
  set.Record(PointContent(1, 2));
  TShapeFile file;
  ASSERT_TRUE(file.Open(set.Write(File("odd"))));
  EXPECT_EQ(file.FileCode(), 1234);
  EXPECT_EQ(file.Version(), 7);
  EXPECT_EQ(Walk(file), std::vector<ShapePoint>{Pt(1, 2)});
}

TEST_F(ShapeReadTest, MissingFileLeavesObjectIdle) {
  ShapeSetBuilder set;
  set.Record(PointContent(1, 2));
  testing::WriteBytes(File("noidx.shp"), set.Shp());
  testing::WriteBytes(File("nomain.shx"), set.Shx());
  std::filesystem::create_directory(File("dir.shp"));
  testing::WriteBytes(File("dir.shx"), set.Shx());
  // noidx.shp has no index, nomain.shp has only an index, absent.shp has neither, and dir.shp has
  // an index but is itself a directory, which counts as a missing main file.
  for (const char* name : {"noidx.shp", "nomain.shp", "absent.shp", "dir.shp"}) {
    SCOPED_TRACE(name);
    TShapeFile file;
    EXPECT_FALSE(file.Open(File(name)));
    // A missing file sets no code. False with LastError 0 and Mode Idle sets it apart from files
    // that exist but cannot be used, which give a nonzero code.
    EXPECT_EQ(file.LastError(), 0);
    EXPECT_EQ(file.Mode(), ShapeFileMode::Idle);
    EXPECT_EQ(file.RecordCount(), 0);
  }
}

TEST_F(ShapeReadTest, UpperCaseIndexIsFoundBesideUpperCaseMainFile) {
  ShapeSetBuilder set;
  set.Record(PointContent(4, 5));
  testing::WriteBytes(File("ROADS.SHP"), set.Shp());
  testing::WriteBytes(File("ROADS.SHX"), set.Shx());
  EXPECT_EQ(IndexFileCandidates(File("ROADS.SHP")),
            (std::vector<std::string>{File("ROADS.shx"), File("ROADS.SHX")}));
  {
    TShapeFile file;
    ASSERT_TRUE(file.Open(File("ROADS.SHP")));
    EXPECT_EQ(Walk(file), std::vector<ShapePoint>{Pt(4, 5)});
  }
  // With both spellings present the first candidate is taken: here an index whose one entry
  // names no record.
  auto lower = set.Shx();
  // Byte 100 holds the first entry's offset, big-endian and in 16-bit words. A million words is
  // byte 2,000,000, far past the end of the main file. The walk is therefore empty if this index
  // was taken and gives (4, 5) if the upper-case one was. Open still succeeds, because offsets are
  // judged per record.
  testing::PutBE32(lower, 100, 1'000'000);
  testing::WriteBytes(File("ROADS.shx"), lower);
  TShapeFile file;
  ASSERT_TRUE(file.Open(File("ROADS.SHP")));
  EXPECT_TRUE(Walk(file).empty());
}

TEST_F(ShapeReadTest, EmptyOrShortFilesFailCleanly) {
  ShapeSetBuilder set;
  set.Record(PointContent(1, 2));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> shp, shx;
    std::int32_t expected;
  };
  // Takes the bytes by value, so the builder's output stays whole for the other cases.
  auto cut = [](std::vector<std::uint8_t> b, std::size_t n) {
    b.resize(n);
    return b;
  };
  const Case cases[] = {
      {"empty main file", {}, set.Shx(), EINVAL},  // an empty file cannot be mapped
      {"empty index file", set.Shp(), {}, EINVAL},
      {"main file shorter than its header", cut(set.Shp(), 99), set.Shx(), shape_error::kHeaderTruncated},
      {"index file shorter than its header", set.Shp(), cut(set.Shx(), 40), shape_error::kHeaderTruncated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteBytes(File("e.shp"), c.shp);
    testing::WriteBytes(File("e.shx"), c.shx);
    TShapeFile file;
    EXPECT_FALSE(file.Open(File("e.shp")));
    EXPECT_EQ(file.LastError(), c.expected);
    // Unlike a missing file, an unusable one leaves Mode at Read. The walk must still find
    // nothing, even though one of the two files is intact in each case.
    EXPECT_EQ(file.Mode(), ShapeFileMode::Read);
    EXPECT_TRUE(Walk(file).empty());
  }
}

TEST_F(ShapeReadTest, UnreadableFileGivesSystemCode) {
  // A process that may override file permissions, such as one run by root, would open the locked
  // file, and the expected error would not occur.
  if (!testing::PermissionsStopUs()) GTEST_SKIP() << "permissions do not stop this process";
  ShapeSetBuilder set;
  set.Record(PointContent(1, 2));
  const std::string shp = set.Write(File("locked"));
  // Only the index is locked. It still exists, so Open does not treat it as missing, which would
  // leave LastError at 0, but passes on the system's code.
  std::filesystem::permissions(File("locked.shx"), std::filesystem::perms::none);
  TShapeFile file;
  EXPECT_FALSE(file.Open(shp));
  EXPECT_EQ(file.LastError(), EACCES);
}

TEST_F(ShapeReadTest, RecordCountCountsWholeIndexEntries) {
  ShapeSetBuilder set;
  set.Record(PointContent(1, 2)).Record(PointContent(3, 4)).Record(PointContent(5, 6));
  // Three entries of 8 bytes after the 100-byte header, 124 bytes in all; each case cuts a copy of
  // it.
  const auto full = set.Shx();
  struct Case {
    std::size_t indexSize;
    std::int32_t records;
  };
  // The count comes from the index file's size alone; a partial entry at the end is not a
  // record (117 bytes hold two whole entries and one byte; 120 bytes two whole entries and the
  // offset of the third record, which must not be read either).
  const Case cases[] = {{100, 0}, {107, 0}, {108, 1}, {117, 2}, {120, 2}, {123, 2}, {124, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indexSize);
    auto shx = full;
    shx.resize(c.indexSize);
    // The main file keeps its three records in each case, so a lower count can only come from the
    // shorter index.
    testing::WriteBytes(File("r.shp"), set.Shp());
    testing::WriteBytes(File("r.shx"), shx);
    TShapeFile file;
    ASSERT_TRUE(file.Open(File("r.shp")));
    EXPECT_EQ(file.IndexFileSize(), c.indexSize);
    EXPECT_EQ(file.RecordCount(), c.records);
    // Each record is one point, so the walk's length must equal the record count.
    EXPECT_EQ(Walk(file).size(), static_cast<std::size_t>(c.records));
    // The record numbered RecordCount is not there, whatever a partial entry holds.
    EXPECT_EQ(file.PartCount(c.records), 0);
    EXPECT_EQ(file.PointCount(c.records), 0);
    EXPECT_EQ(file.PartPointCount(c.records, 0), 0);
    EXPECT_EQ(file.GetPoint(c.records, 0, 0), ShapePoint{});
  }
}

// ---- malformed records: one rule, applied per record ----

TEST_F(ShapeReadTest, MalformedRecordsGiveNoPointsOrZeroValues) {
  // Fits in 32 bits, but the sizes made from it do not: times 4 bytes per part start it wraps to a
  // negative number, which would slip under an upper bound checked in 32-bit arithmetic.
  constexpr std::int32_t kHuge = 2'000'000'000;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> shp, shx;
    std::vector<ShapePoint> expected;  // the walk over the whole set
  };
  auto set_of = [](std::initializer_list<Bytes> records) {
    ShapeSetBuilder set;
    for (const Bytes& r : records) set.Record(r);
    return set;
  };
  // The first record has an 8-byte header and 80 bytes of content (44 fixed, 4 for one part start,
  // 32 for two points) and fills bytes 100 to 187. The second fills bytes 188 to 215. The main
  // file is thus 216 bytes long and the index 116.
  auto poly = set_of({PolyContent(3, {0}, {{1, 1}, {2, 2}}), PointContent(7, 8)});
  // Offsets in the main file of the first record's fields.
  constexpr std::size_t kRec = 100, kContent = 108, kNumParts = kContent + 36, kNumPoints = kContent + 40,
                        kParts = kContent + 44;
  auto shp_with = [&](auto change) {
    auto b = poly.Shp();
    change(b);
    return b;
  };
  auto shx_with = [&](auto change) {
    auto b = poly.Shx();
    change(b);
    return b;
  };
  // Expected where only the first record is damaged: a bad record is passed over, and neither ends
  // the walk nor disturbs the next one.
  const std::vector<ShapePoint> second_only = {Pt(7, 8)};
  const std::vector<ShapePoint> both = {Pt(1, 1), Pt(2, 2), Pt(7, 8)};

  // Index bytes 100 and 108 hold the two records' offsets in words. 0x7FFFFFFF words are
  // 4,294,967,294 bytes, which is -2 in 32 bits, so the doubling has to be done in a wider type.
  // In the straddling case (216 - 6) / 2 = 105 words is byte 210, where 6 of the 8 header bytes
  // are left.
  const std::vector<Case> cases = {
      {"intact", poly.Shp(), poly.Shx(), both},
      {"offset past the end", poly.Shp(), shx_with([](auto& b) { testing::PutBE32(b, 100, 1'000'000); }),
       second_only},
      {"negative offset", poly.Shp(), shx_with([](auto& b) { testing::PutBE32(b, 100, -4); }), second_only},
      {"offset of the largest word count", poly.Shp(),
       shx_with([](auto& b) { testing::PutBE32(b, 100, 0x7FFFFFFF); }), second_only},
      {"record header straddles the end",
       poly.Shp(),
       shx_with(
           [&](auto& b) { testing::PutBE32(b, 108, static_cast<std::int32_t>(poly.Shp().size() - 6) / 2); }),
       {Pt(1, 1), Pt(2, 2)}},
      {"huge NumPoints", shp_with([&](auto& b) { testing::PutLE32(b, kNumPoints, kHuge); }), poly.Shx(),
       second_only},
      {"huge NumParts", shp_with([&](auto& b) { testing::PutLE32(b, kNumParts, kHuge); }), poly.Shx(),
       second_only},
      {"negative NumPoints", shp_with([&](auto& b) { testing::PutLE32(b, kNumPoints, -1); }), poly.Shx(),
       second_only},
      {"negative NumParts", shp_with([&](auto& b) { testing::PutLE32(b, kNumParts, -3); }), poly.Shx(),
       second_only},
      {"NumPoints one more than present",
       shp_with([&](auto& b) {
         // The second record (28 bytes) would cover the 16 bytes, so cut it off first.
         b.resize(b.size() - 28);
         // Three points need 44 + 4 + 48 = 96 bytes of content, up to byte 204, while the cut file
         // ends at 188.
         testing::PutLE32(b, kNumPoints, 3);
       }),
       shx_with([](auto& b) { b.resize(108); }),
       {}},
      {"main file cut inside the points",
       [&] {
         auto b = poly.Shp();
         // Ends the file at byte 176. The first point is whole, at 156 to 171, and 4 bytes of the
         // second remain. The record still gives nothing, because a point count the file cannot
         // hold voids the whole record. The second record, due at 188, is gone too.
         b.resize(kParts + 4 + 20);
         return b;
       }(),
       poly.Shx(),
       {}},
      {"main file cut inside the record header",
       [&] {
         auto b = poly.Shp();
         // Leaves 5 of the 8 header bytes, so the content length is incomplete and no content
         // follows.
         b.resize(kRec + 5);
         return b;
       }(),
       poly.Shx(),
       {}},
      {"index with a partial entry",
       poly.Shp(),
       shx_with([](auto& b) { b.resize(b.size() - 1); }),
       {Pt(1, 1), Pt(2, 2)}},
      {"point record cut short",
       [] {
         ShapeSetBuilder s;
         // Type and X only, 12 bytes where a point needs 20. X is present but is not given without
         // Y.
         s.Record(Bytes().LE32(1).LEDouble(5));
         return s.Shp();
       }(),
       [] {
         ShapeSetBuilder s;
         s.Record(Bytes().LE32(1).LEDouble(5));
         return s.Shx();
       }(),
       {}},
      {"multipoint with huge count",
       [&] {
         auto s = set_of({MultiPointContent({{1, 1}}), PointContent(7, 8)});
         auto b = s.Shp();
         // A MultiPoint has NumPoints straight after its box, at content offset 36, where the poly
         // types have NumParts.
         testing::PutLE32(b, kContent + 36, kHuge);
         return b;
       }(),
       set_of({MultiPointContent({{1, 1}}), PointContent(7, 8)}).Shx(), second_only},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteBytes(File("m.shp"), c.shp);
    testing::WriteBytes(File("m.shx"), c.shx);
    TShapeFile file;
    // Open succeeds in each case, since it compares headers and leaves records alone. The damage
    // shows only when a record is asked for.
    ASSERT_TRUE(file.Open(File("m.shp")));
    EXPECT_EQ(Walk(file), c.expected);
    // Counts never exceed what the file can hold.
    for (std::int32_t r = 0; r < file.RecordCount(); ++r) {
      // A point takes 16 bytes and a part start 4. A file of 216 bytes can thus hold no more than
      // 13 points or 54 part starts, and a count echoed from a damaged field would exceed that.
      EXPECT_LE(file.PointCount(r), static_cast<std::int32_t>(c.shp.size() / 16));
      EXPECT_LE(file.PartCount(r), static_cast<std::int32_t>(c.shp.size() / 4));
    }
  }
}

// Part starts need not rise: each part runs from its own start to the next part's start (to
// NumPoints for the last part), cut to the record's points; a part left without points is
// empty. The record under test follows an intact one and is walked the way the conversion walks.
TEST_F(ShapeReadTest, PartsAreReadFromTheirOwnStarts) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    const char* name;
    std::vector<std::int32_t> starts;          // over the five points P0..P4
    std::vector<std::vector<int>> partPoints;  // the points of each part, by number
  };
  // In {0, 3, 2}, part 1 runs from 3 to 2 and is empty, and part 2 runs from 2 to 5. In {-1, 2},
  // part 0 is cut to 0 to 2 and keeps two points. In {3, 9, 1}, part 0 is cut to 3 to 5, part 1
  // runs backward from 9 to 1 and is empty, and part 2 gets 1 to 5. With the extreme starts, a
  // length computed as end minus start in 32 bits would overflow, so the ends must be cut to 0 to
  // 5 first.
  const std::vector<Case> cases = {
      {"rising", {0, 3}, {{0, 1, 2}, {3, 4}}},
      {"a start below its predecessor", {0, 3, 2}, {{0, 1, 2}, {}, {2, 3, 4}}},
      {"equal starts", {2, 2}, {{}, {2, 3, 4}}},
      {"negative first start", {-1, 2}, {{0, 1}, {2, 3, 4}}},
      {"negative next start", {0, -2, 3}, {{}, {0, 1, 2}, {3, 4}}},
      {"start past NumPoints", {3, 9, 1}, {{3, 4}, {}, {1, 2, 3, 4}}},
      {"start at NumPoints", {0, 5}, {{0, 1, 2, 3, 4}, {}}},
      {"only part past NumPoints", {7}, {{}}},
      {"extreme starts", {kMax, kMin, kMax}, {{}, {0, 1, 2, 3, 4}, {}}},
      // The same points again and again: the conversion bounds the total (PointCapacity).
      {"parts starting over", {0, 5, 0, 5}, {{0, 1, 2, 3, 4}, {}, {0, 1, 2, 3, 4}, {}}},
  };
  const std::vector<Xy> xy = {{0, 0}, {1, 10}, {2, 20}, {3, 30}, {4, 40}};
  const ShapePoint zero;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeSetBuilder set;
    // The negative coordinates of the first record cannot be mistaken for points of the record
    // under test.
    set.Record(PolyContent(3, {0}, {{-1, -1}, {-2, -2}})).Record(PolyContent(3, c.starts, xy));
    TShapeFile file;
    ASSERT_TRUE(file.Open(set.Write(File("parts"))));
    // Both counts come from the record's own fields, whatever the starts are. With {0, 5, 0, 5}
    // the parts add up to ten points while PointCount stays 5.
    ASSERT_EQ(file.PartCount(1), static_cast<std::int32_t>(c.starts.size()));
    EXPECT_EQ(file.PointCount(1), 5);
    std::vector<ShapePoint> expected = {Pt(-1, -1), Pt(-2, -2)};
    for (std::size_t p = 0; p < c.partPoints.size(); ++p) {
      const auto part = static_cast<std::int32_t>(p);
      const auto count = static_cast<std::int32_t>(c.partPoints[p].size());
      EXPECT_EQ(file.PartPointCount(1, part), count) << "part " << p;
      for (std::int32_t i = 0; i < count; ++i) {
        const Xy& v = xy[static_cast<std::size_t>(c.partPoints[p][static_cast<std::size_t>(i)])];
        expected.push_back(Pt(v.x, v.y));
        // Also with another record located in between.
        EXPECT_EQ(file.PointCount(0), 2);
        EXPECT_EQ(file.GetPoint(1, part, i), Pt(v.x, v.y)) << "part " << p << " index " << i;
      }
      // Index count is one past the part's last point. For an empty part it is 0, so this also
      // asks for the first point of a part that has none.
      EXPECT_EQ(file.GetPoint(1, part, count), zero) << "part " << p;
    }
    EXPECT_EQ(Walk(file), expected);
  }
}

// Z is read wherever the layout puts it inside the main file, whatever the content length
// says; M only inside the content length. A value that is not there reads as 0.
TEST_F(ShapeReadTest, ZIsReadInsideTheFileAndMInsideTheRecord) {
  struct Case {
    const char* name;
    Bytes content;
    std::int32_t cutBytes;    // bytes removed from the end of the main file
    // Since -1 means no change, the negative length is tested with -5. For a PointZ, 10 words are
    // 20 bytes and cover type, X and Y: Z at offset 20 is still read, M at offset 28 is not.
    std::int32_t claimWords;  // content length to claim in the record header, -1 = actual
    std::vector<ShapePoint> expected;
    // Handed to SetAllTypes before Open; the MultiPointZ case is the one that turns it on.
    bool allTypes = false;
  };
  const std::vector<double> z = {10, 20}, m = {-1, -2};
  const std::vector<Xy> xy = {{1, 2}, {3, 4}};
  // With two points, the points end at content offset 80. The Z range and Z array follow up to
  // 112, the M range and M array up to 144.
  constexpr std::int32_t kPolyXyWords = (44 + 4 + 32) / 2;  // up to the end of the points

  // Records longer than the piece of the main file read first, whose content length ends
  // before their Z: the piece read for the record must reach the Z array.
  constexpr std::int32_t kLong = 17000;
  std::vector<Xy> longXy;
  std::vector<double> longZ;
  std::vector<ShapePoint> longXyz, longXyOnly;
  for (std::int32_t i = 0; i < kLong; ++i) {
    longXy.push_back({static_cast<double>(i), static_cast<double>(-i)});
    longZ.push_back(0.25 * i + 1);
    longXyz.push_back(Pt(i, -i, 0.25 * i + 1));
    longXyOnly.push_back(Pt(i, -i));
  }

  // Z and M arrays are used whole or not at all. Cutting 8 bytes removes only the last value of an
  // array, yet both points then read 0 for it, as with M in the third case and Z in the fourth.
  const std::vector<Case> cases = {
      {"PolyLineZ with M", PolyContent(13, {0}, xy, z, m), 0, -1, {Pt(1, 2, 10, -1), Pt(3, 4, 20, -2)}},
      // GDAL writes PolyLineZ without the M block; the record then ends after the Z array.
      {"PolyLineZ without M", PolyContent(13, {0}, xy, z), 0, -1, {Pt(1, 2, 10), Pt(3, 4, 20)}},
      {"PolyLineZ claiming M past the end of the file",
       PolyContent(13, {0}, xy, z, m),
       8,
       -1,
       {Pt(1, 2, 10), Pt(3, 4, 20)}},
      {"PolyLineZ cut inside the Z array", PolyContent(13, {0}, xy, z), 8, -1, {Pt(1, 2), Pt(3, 4)}},
      {"PolyLineZ whose content length stops before M",
       PolyContent(13, {0}, xy, z, m),
       0,
       (44 + 4 + 32 + 32) / 2,
       {Pt(1, 2, 10), Pt(3, 4, 20)}},
      {"PolyLineZ whose content length stops before Z",
       PolyContent(13, {0}, xy, z, m),
       0,
       kPolyXyWords,
       {Pt(1, 2, 10), Pt(3, 4, 20)}},
      {"PolyLineZ with a short content length, cut inside the Z array",
       PolyContent(13, {0}, xy, z),
       8,
       kPolyXyWords,
       {Pt(1, 2), Pt(3, 4)}},
      {"PointZ with M", PointZContent(1, 2, 3, 4), 0, -1, {Pt(1, 2, 3, 4)}},
      {"PointZ without M", PointZContent(1, 2, 3, std::nullopt), 0, -1, {Pt(1, 2, 3)}},
      {"PointZ whose content length stops before Z", PointZContent(1, 2, 3, 4), 0, 10, {Pt(1, 2, 3)}},
      {"PointZ with a negative content length", PointZContent(1, 2, 3, 4), 0, -5, {Pt(1, 2, 3)}},
      {"PointZ with a short content length, Z past the end of the file",
       PointZContent(1, 2, 3, std::nullopt),
       8,
       10,
       {Pt(1, 2)}},
      {"PointZ cut inside Z", PointZContent(1, 2, 3, std::nullopt), 4, 10, {Pt(1, 2)}},
      {"long PolyLineZ whose content length stops before Z",
       PolyContent(13, {0}, longXy, longZ),
       0,
       (44 + 4) / 2,
       longXyz},
      {"long PolyLineZ with a short content length, cut inside the Z array",
       PolyContent(13, {0}, longXy, longZ),
       8,
       (44 + 4) / 2,
       longXyOnly},
      {"long MultiPointZ whose content length stops before Z",
       testing::MultiPointZContent(longXy, longZ),
       0,
       40 / 2,
       longXyz,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeSetBuilder set(HeaderFields{.shapeType = 13});
    set.Record(c.content);
    auto shp = set.Shp();
    // Bytes 104 to 107 are the content length in the first record's header. The index is written
    // unpatched, so in these cases the two files state different lengths for the record.
    if (c.claimWords != -1) testing::PutBE32(shp, 104, c.claimWords);
    // The main file's header is not adjusted after the cut and still states the full length, so
    // only the real file size tells what is there.
    shp.resize(shp.size() - static_cast<std::size_t>(c.cutBytes));
    testing::WriteBytes(File("z.shp"), shp);
    testing::WriteBytes(File("z.shx"), set.Shx());
    TShapeFile file;
    file.SetAllTypes(c.allTypes);
    ASSERT_TRUE(file.Open(File("z.shp")));
    const std::vector<ShapePoint> walked = Walk(file);
    ASSERT_EQ(walked.size(), c.expected.size());
    // This form of std::mismatch trusts the second range to be as long as the first, which the
    // size check above ensures. Reporting only the first difference keeps a failure with 17,000
    // points readable.
    const auto differ = std::mismatch(walked.begin(), walked.end(), c.expected.begin());
    if (differ.first != walked.end())
      ADD_FAILURE() << "point " << (differ.first - walked.begin()) << " is "
                    << ::testing::PrintToString(*differ.first) << ", expected "
                    << ::testing::PrintToString(*differ.second);
  }
}

TEST_F(ShapeReadTest, AccessorsOutsideTheCountsGiveZero) {
  ShapeSetBuilder set;
  set.Record(PolyContent(3, {0, 1}, {{1, 1}, {2, 2}})).Record(MultiPointContent({{3, 3}}));
  TShapeFile file;
  ASSERT_TRUE(file.Open(set.Write(File("o"))));
  // An accessor answers a bad number with zeros and no error. A caller cannot tell that from a
  // real point at (0, 0) and has to ask for the counts first.
  const ShapePoint zero;
  EXPECT_EQ(file.PartCount(-1), 0);
  EXPECT_EQ(file.PartCount(2), 0);
  EXPECT_EQ(file.PartCount(std::numeric_limits<std::int32_t>::max()), 0);
  EXPECT_EQ(file.PartPointCount(0, 2), 0);
  EXPECT_EQ(file.PartPointCount(0, -1), 0);
  EXPECT_EQ(file.GetPoint(0, 0, 1), zero);  // part 0 holds one point
  EXPECT_EQ(file.GetPoint(0, 1, -1), zero);
  EXPECT_EQ(file.GetPoint(0, 2, 0), zero);
  // A MultiPoint ignores the part number but not the index, and 1 is past its single point.
  EXPECT_EQ(file.GetPoint(1, 0, 1), zero);
  EXPECT_EQ(file.GetPoint(2, 0, 0), zero);
  EXPECT_EQ(file.GetPoint(-7, 0, 0), zero);
}

// The part ranges of one record never carry over to the next one asked for.
TEST_F(ShapeReadTest, PartRangesBelongToEachRecord) {
  ShapeSetBuilder set;
  set.Record(PolyContent(3, {0, 1}, {{1, 1}, {2, 2}}))
      .Record(PolyContent(3, {1, 0}, {{3, 3}, {4, 4}}))  // part 0 empty, part 1 both points
      .Record(PolyContent(3, {0, 1}, {{5, 5}, {6, 6}}));
  TShapeFile file;
  ASSERT_TRUE(file.Open(set.Write(File("alt"))));
  const ShapePoint zero;
  // The calls switch between records so that ranges kept from the previous one would show: with
  // record 0's ranges, part 0 of record 1 would have a point instead of none. The second round
  // starts from whatever state the first one left.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(file.GetPoint(0, 1, 0), Pt(2, 2));
    EXPECT_EQ(file.GetPoint(1, 0, 0), zero);
    EXPECT_EQ(file.GetPoint(0, 0, 1), zero);
    EXPECT_EQ(file.GetPoint(1, 1, 1), Pt(4, 4));
    EXPECT_EQ(file.PartPointCount(1, 0), 0);
    EXPECT_EQ(file.PartPointCount(2, 0), 1);
    EXPECT_EQ(file.PartPointCount(1, 1), 2);
    EXPECT_EQ(file.PartCount(0), 2);
  }
}

// The reader copies the main file piece by piece instead of reading it in place; every order
// of index entries and every record size must give the same points: records read forward and
// backward, records longer than a piece and far longer, the same records again and again far
// apart (more copying than the file is worth, after which the reader reads in place).
TEST_F(ShapeReadTest, RecordsReadAlikeInAnyOrderAndSize) {
  // A record of n points in two parts takes 84 + 32 * n bytes of content: 3,284 bytes for 100
  // points and 4,480,084 for 140,000.
  const std::vector<std::int32_t> sizes = {300, 15000, 100, 100, 100, 100, 100, 100, 140000, 7, 100};
  std::vector<std::vector<ShapePoint>> records;
  Bytes shp;
  std::vector<std::vector<std::uint8_t>> contents;
  for (std::size_t r = 0; r < sizes.size(); ++r) {
    std::vector<Xy> xy;
    std::vector<double> z;
    records.emplace_back();
    for (std::int32_t i = 0; i < sizes[r]; ++i) {
      // X names both record and point: point 5 of record 2 has X 2000005. The longest record has
      // 140,000 points, fewer than the step of 1e6, so no two records share an X.
      const double x = static_cast<double>(r) * 1e6 + i;
      xy.push_back({x, -x});
      z.push_back(i * 0.5);
      records.back().push_back(Pt(x, -x, i * 0.5, -static_cast<double>(i)));
    }
    std::vector<double> m;
    for (std::int32_t i = 0; i < sizes[r]; ++i) m.push_back(-static_cast<double>(i));
    // For 300 points the parts start at 0 and 100. The starts rise from 0, so walking the parts
    // gives the points in stored order, which the expected list relies on.
    const std::vector<std::int32_t> parts = sizes[r] > 10 ? std::vector<std::int32_t>{0, sizes[r] / 3} : std::vector<std::int32_t>{0};
    contents.push_back(PolyContent(13, parts, xy, z, m).Data());
  }
  HeaderFields header{.shapeType = 13};
  // Running size in bytes, starting after the 100-byte header. Each record adds its 8-byte header
  // and its content, and the value before adding is the record's offset.
  std::int32_t size = 100;
  std::vector<std::int32_t> offsets;
  for (const auto& c : contents) {
    offsets.push_back(size);
    size += 8 + static_cast<std::int32_t>(c.size());
  }
  shp = testing::HeaderBytes(header, size);
  // Assembled by hand because the tests below need each record's offset, so that several indexes
  // can refer to one main file.
  for (std::size_t r = 0; r < contents.size(); ++r)
    shp.BE32(static_cast<std::int32_t>(r + 1)).BE32(static_cast<std::int32_t>(contents[r].size() / 2)).Append(contents[r]);
  const std::string path = File("order.shp");
  testing::WriteBytes(path, shp.Data());

  const auto n = static_cast<std::int32_t>(sizes.size());
  std::vector<std::int32_t> forward, backward, pingPong, shuffled;
  for (std::int32_t r = 0; r < n; ++r) forward.push_back(r);
  backward.assign(forward.rbegin(), forward.rend());
  // 400 entries alternate between records 2 and 10, which have the 140,000-point record between
  // them. Records 8 and 0 come last, so a very long record and a step back to the start follow the
  // jumping.
  for (int k = 0; k < 400; ++k) pingPong.push_back(k % 2 == 0 ? 2 : n - 1);
  pingPong.push_back(8);
  pingPong.push_back(0);
  // 7 and 11 have no common factor, so each run of 11 entries names every record once, starting 3,
  // 10, 6, 2. The 33 entries visit each record three times.
  for (std::int32_t k = 0; k < 3 * n; ++k) shuffled.push_back((k * 7 + 3) % n);
  for (const auto& order : {forward, backward, pingPong, shuffled}) {
    // The main file stays as written. Only the index sets the order, and the same record may be
    // named by many entries.
    Bytes shx = testing::HeaderBytes(header, 100 + 8 * static_cast<std::int32_t>(order.size()));
    std::vector<ShapePoint> expected;
    for (const std::int32_t r : order) {
      const auto rr = static_cast<std::size_t>(r);
      // Index offsets and lengths are in 16-bit words, so the byte values are halved. Nothing is
      // lost, as these records consist of 4-byte and 8-byte fields in even totals.
      shx.BE32(offsets[rr] / 2).BE32(static_cast<std::int32_t>(contents[rr].size() / 2));
      expected.insert(expected.end(), records[rr].begin(), records[rr].end());
    }
    testing::WriteBytes(File("order.shx"), shx.Data());
    TShapeFile file;
    ASSERT_TRUE(file.Open(path));
    const std::vector<ShapePoint> walked = Walk(file);
    ASSERT_EQ(walked.size(), expected.size());
    // Compared inside EXPECT_TRUE so that a failure prints the order and not well over a hundred
    // thousand points.
    EXPECT_TRUE(walked == expected) << "order of " << order.size() << " entries starting with " << order[0];
  }
}

TEST_F(ShapeReadTest, SecondOpenReplacesTheFirstSet) {
  ShapeSetBuilder a, b;
  a.Record(PointContent(1, 1));
  b.Record(PointContent(2, 2)).Record(PointContent(3, 3));
  TShapeFile file;
  ASSERT_TRUE(file.Open(a.Write(File("a"))));
  // Called while the first set is still open. The point (1, 1) or a record count of 1 left over
  // from it would show in the walk.
  ASSERT_TRUE(file.Open(b.Write(File("b"))));
  EXPECT_EQ(Walk(file), (std::vector<ShapePoint>{Pt(2, 2), Pt(3, 3)}));
  // Going Idle drops the set: the count falls to 0 and the walk finds nothing, without a new Open.
  file.SetMode(ShapeFileMode::Idle);
  EXPECT_EQ(file.RecordCount(), 0);
  EXPECT_TRUE(Walk(file).empty());
}

TEST(ShapeErrorTextTest, EachCodeHasItsOwnText) {
  std::set<std::string> texts;
  // Relies on the codes being consecutive, with kHeaderTruncated the lowest and kFileCodeDiffers
  // the highest. A new code outside this range would not be checked.
  for (std::int32_t code = shape_error::kHeaderTruncated; code <= shape_error::kFileCodeDiffers; ++code)
    texts.insert(ShapeErrorText(code));
  texts.insert(ShapeErrorText(0));
  // Eight texts from the loop and one for 0. Two codes sharing a text would make the set smaller.
  EXPECT_EQ(texts.size(), 9u);
  EXPECT_NE(ShapeErrorText(ENOENT).find(platform::SystemMessage(ENOENT)), std::string::npos);
  EXPECT_NE(ShapeErrorText(shape_error::kYminDiffers).find("Ymin"), std::string::npos);
}

TEST(ShapeTypeNamesTest, NamesOfTheCodes) {
  EXPECT_EQ(ShapeTypeName(0), "NullShape");
  EXPECT_EQ(ShapeTypeName(13), "PolyLineZ");
  EXPECT_EQ(ShapeTypeName(31), "MultiPatch");
  EXPECT_EQ(ShapeTypeName(2), "Unknown");
  EXPECT_EQ(ShapeTypeName(32), "Unknown");
  EXPECT_EQ(ShapeTypeName(-1), "Unknown");
  int unknown = 0;
  for (auto name : ShapeTypeNames) unknown += name == "Unknown";
  // The shapefile format defines 14 type codes from 0 to 31, which leaves 32 - 14 = 18 entries
  // without a name.
  EXPECT_EQ(unknown, 18);
}

// ---- files written by real peers ----

TEST_F(ShapeReadTest, ReadsFilesWrittenByShapelib) {
  if (!HaveTool("shpcreate") || !HaveTool("shpadd")) GTEST_SKIP() << "shapelib tools not installed";
  const std::string arc = File("arc"), arcz = File("arcz"), pts = File("pts"), multi = File("multi");
  ASSERT_EQ(RunTool("shpcreate " + arc + " arc"), 0);
  // The plus sign starts a new part, so this is one record with four points in two parts. The next
  // call adds a second record to the same file.
  ASSERT_EQ(RunTool("shpadd " + arc +
                    " 512345.678 6123456.789 512350.5 6123460.25 + 512360 6123470 512361 6123471"),
            0);
  ASSERT_EQ(RunTool("shpadd " + arc + " -1234567.5 -0.001 1 2"), 0);
  ASSERT_EQ(RunTool("shpcreate " + arcz + " arcz"), 0);
  ASSERT_EQ(RunTool("shpadd " + arcz + " -z 1 2 3 4 5 6 + 7 8 9"), 0);
  ASSERT_EQ(RunTool("shpcreate " + pts + " point"), 0);
  ASSERT_EQ(RunTool("shpadd " + pts + " 1.5 2.5"), 0);
  ASSERT_EQ(RunTool("shpadd " + pts + " 3 4"), 0);
  ASSERT_EQ(RunTool("shpcreate " + multi + " multipoint"), 0);
  ASSERT_EQ(RunTool("shpadd " + multi + " 1 2 3 4 5 6"), 0);

  struct Case {
    std::string path;
    std::int32_t type;
    std::vector<ShapePoint> expected;
  };
  const Case cases[] = {
      {arc + ".shp",
       3,
       {Pt(512345.678, 6123456.789), Pt(512350.5, 6123460.25), Pt(512360, 6123470), Pt(512361, 6123471),
        Pt(-1234567.5, -0.001), Pt(1, 2)}},
      {arcz + ".shp", 13, {Pt(1, 2, 3), Pt(4, 5, 6), Pt(7, 8, 9)}},
      {pts + ".shp", 1, {Pt(1.5, 2.5), Pt(3, 4)}},
      {multi + ".shp", 8, {Pt(1, 2), Pt(3, 4), Pt(5, 6)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TShapeFile file;
    ASSERT_TRUE(file.Open(c.path)) << file.LastError();
    EXPECT_EQ(file.ShapeType(), c.type);
    EXPECT_EQ(Walk(file), c.expected);
  }
  TShapeFile file;
  ASSERT_TRUE(file.Open(arc + ".shp"));
  // Walk strings the points together without showing where a part ends, so the split into 2 and 2
  // is checked separately.
  EXPECT_EQ(file.PartCount(0), 2);
  EXPECT_EQ(file.PartPointCount(0, 0), 2);
  EXPECT_EQ(file.PartPointCount(0, 1), 2);
}

TEST_F(ShapeReadTest, ReadsFilesWrittenByGdal) {
  if (!HaveTool("ogr2ogr")) GTEST_SKIP() << "gdal-bin not installed";
  // The geometry is quoted because its text contains commas, which would otherwise split it into
  // several CSV fields.
  testing::WriteText(File("in.csv"),
                     "id,WKT\n"
                     "1,\"LINESTRING Z (512345.678 6123456.789 101.5,512346 6123457 102)\"\n"
                     "2,\"LINESTRING Z (1 2 3,4 5 6,7 8 9)\"\n");
  // The options name the WKT column as the geometry, keep it out of the attributes and ask for a
  // line type with Z, which must come out as shape type 13.
  ASSERT_EQ(RunTool("ogr2ogr -f 'ESRI Shapefile' " + File("lz.shp") + " " + File("in.csv") +
                    " -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -nlt LINESTRING25D"),
            0);
  testing::WriteText(File("pz.csv"), "id,WKT\n1,\"POINT Z (10 20 30)\"\n2,\"POINT Z (-1 -2 -3)\"\n");
  ASSERT_EQ(RunTool("ogr2ogr -f 'ESRI Shapefile' " + File("pz.shp") + " " + File("pz.csv") +
                    " -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -nlt POINT25D"),
            0);
  {
    TShapeFile file;
    ASSERT_TRUE(file.Open(File("lz.shp"))) << file.LastError();
    EXPECT_EQ(file.ShapeType(), 13);
    // The expected points give no M, so M has to read as 0. The first line has two points and the
    // second three, so the walk crosses a record boundary.
    EXPECT_EQ(Walk(file),
              (std::vector<ShapePoint>{Pt(512345.678, 6123456.789, 101.5), Pt(512346, 6123457, 102),
                                       Pt(1, 2, 3), Pt(4, 5, 6), Pt(7, 8, 9)}));
  }
  {
    TShapeFile file;
    ASSERT_TRUE(file.Open(File("pz.shp"))) << file.LastError();
    EXPECT_EQ(file.ShapeType(), 11);
    EXPECT_EQ(Walk(file), (std::vector<ShapePoint>{Pt(10, 20, 30), Pt(-1, -2, -3)}));
  }
}

}  // namespace
}  // namespace lodrin
