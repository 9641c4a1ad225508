#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/clock.h"
#include "platform/io_hooks.h"
#include "shape/Shape.h"
#include "tests/dbase/run_command.h"
#include "tests/shape/shape_fixtures.h"

namespace lodrin {
namespace {

using testing::Capture;
using testing::ExpectedPointSet;
using testing::HaveTool;
using testing::Pt;
using testing::ReadBytes;
using testing::RunTool;
using testing::Walk;
using testing::Xy;

// Whether a step's path is the file with this extension, or its temporary (the final name
// followed by ".lodrin-...").
bool IsFileOf(const std::string& path, const std::string& ext) {
  return path.ends_with(ext) || path.find(ext + ".lodrin-") != std::string::npos;
}

double DoubleAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return ReadLEDouble(reinterpret_cast<const std::byte*>(bytes.data() + at));
}

class ShapeWriteTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    platform::SetClockHook([] {
      return platform::LocalDate{testing::kTableYear, testing::kTableMonth, testing::kTableDay};
    });
  }
  void TearDown() override {
    platform::SetClockHook(nullptr);
    platform::SetIoFaultHook(nullptr);
  }

  // A writer in write state for Point, holding the given points.
  static void Gather(TShapeFile& file, const std::vector<Xy>& points) {
    file.SetMode(ShapeFileMode::Write);
    file.SetShapeType(1);
    for (const Xy& p : points) file.AddPoint("ignored", p.x, p.y);
  }

  void ExpectFiles(const std::string& base, const std::vector<Xy>& points) {
    const auto expected = ExpectedPointSet(points);
    EXPECT_EQ(ReadBytes(base + ".shp"), expected.shp);
    EXPECT_EQ(ReadBytes(base + ".shx"), expected.shx);
    EXPECT_EQ(ReadBytes(base + ".DBF"), expected.dbf);
  }
};

TEST_F(ShapeWriteTest, TwoPointExample) {
  TShapeFile file;
  Gather(file, {{10, 20}, {30, 5}});
  ASSERT_TRUE(file.WriteFiles(File("pts.shp")));
  ExpectFiles(File("pts"), {{10, 20}, {30, 5}});
  // Spelled out once, independent of the fixture builder.
  const auto shp = ReadBytes(File("pts.shp"));
  const auto shx = ReadBytes(File("pts.shx"));
  ASSERT_EQ(shp.size(), 156u);
  ASSERT_EQ(shx.size(), 116u);
  EXPECT_EQ(shp[27], 78);
  EXPECT_EQ(shx[27], 58);
  EXPECT_EQ(std::vector<std::uint8_t>(shx.begin() + 100, shx.end()),
            (std::vector<std::uint8_t>{0, 0, 0, 50, 0, 0, 0, 10, 0, 0, 0, 64, 0, 0, 0, 10}));
  // The two headers differ only in the file length.
  auto a = shp, b = shx;
  a.resize(100);
  b.resize(100);
  a[27] = b[27] = 0;
  EXPECT_EQ(a, b);
  const auto dbf = ReadBytes(File("pts.DBF"));
  ASSERT_EQ(dbf.size(), 86u);
  EXPECT_EQ(std::string(dbf.begin() + 65, dbf.begin() + 85), " 1         2        ");
}

TEST_F(ShapeWriteTest, NoPoints) {
  TShapeFile file;
  Gather(file, {});
  ASSERT_TRUE(file.WriteFiles(File("none.shp")));
  ExpectFiles(File("none"), {});
  EXPECT_EQ(ReadBytes(File("none.shp")).size(), 100u);
  EXPECT_EQ(ReadBytes(File("none.shx")).size(), 100u);
  EXPECT_EQ(ReadBytes(File("none.DBF")).size(), 66u);
}

TEST_F(ShapeWriteTest, ManyPointsGrowTheStoreInSteps) {
  std::vector<Xy> points;
  TShapeFile file;
  Gather(file, {});
  // Created for 100 points, the store rounds up to the next step above: 200.
  EXPECT_EQ(file.PointStoreCapacity(), 200u);
  for (int i = 0; i < 250; ++i) {
    points.push_back({512345.678 + i * 0.5, 6123456.789 - i * 1.25});
    file.AddPoint("p", points.back().x, points.back().y);
    if (i == 199) {
      EXPECT_EQ(file.PointStoreCapacity(), 200u);
    } else if (i == 200) {
      EXPECT_EQ(file.PointStoreCapacity(), 300u);
    }
  }
  EXPECT_EQ(file.PointsAdded(), 250);
  ASSERT_TRUE(file.WriteFiles(File("many.shp")));
  ExpectFiles(File("many"), points);
  TShapeFile back;
  ASSERT_TRUE(back.Open(File("many.shp")));
  const auto read = Walk(back);
  ASSERT_EQ(read.size(), 250u);
  for (std::size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i], Pt(points[i].x, points[i].y)) << i;
}

TEST_F(ShapeWriteTest, TypeSetAfterEnteringWriteStateReachesTheHeader) {
  TShapeFile file;
  file.SetMode(ShapeFileMode::Write);
  EXPECT_EQ(file.Header()[32], std::byte{0});  // the type current on entry: none yet
  file.SetShapeType(1);
  file.AddPoint("a", 1, 2);
  ASSERT_TRUE(file.WriteFiles(File("late.shp")));
  ExpectFiles(File("late"), {{1, 2}});
}

TEST_F(ShapeWriteTest, WriteStateAccessorsAnswerFromGatheredPoints) {
  TShapeFile file;
  Gather(file, {{1, 2}, {3, 4}});
  EXPECT_EQ(file.RecordCount(), 2);
  EXPECT_EQ(file.PartCount(0), 1);
  EXPECT_EQ(file.PointCount(0), 1);
  EXPECT_EQ(file.PartPointCount(1, 0), 1);
  EXPECT_EQ(file.GetPoint(1, 7, 9), Pt(3, 4));  // part and index are not looked at
  EXPECT_EQ(file.GetPoint(2, 0, 0), Pt(0, 0));
  EXPECT_EQ(file.GetPoint(-1, 0, 0), Pt(0, 0));
  EXPECT_EQ(Walk(file), (std::vector<ShapePoint>{Pt(1, 2), Pt(3, 4)}));

  file.SetShapeType(8);
  EXPECT_EQ(file.RecordCount(), 2);
  EXPECT_EQ(file.PartCount(0), 1);
  EXPECT_EQ(file.PointCount(0), 0);
  EXPECT_EQ(file.GetPoint(0, 0, 0), Pt(0, 0));
  file.SetShapeType(3);
  EXPECT_EQ(file.RecordCount(), 0);
  EXPECT_EQ(file.PartCount(0), 0);

  TShapeFile idle;
  idle.SetShapeType(1);  // idle state takes the type too
  EXPECT_EQ(idle.ShapeType(), 1);
  EXPECT_EQ(idle.RecordCount(), 0);
  EXPECT_EQ(idle.PartCount(0), 1);
  EXPECT_EQ(idle.GetPoint(0, 0, 0), Pt(0, 0));
}

TEST_F(ShapeWriteTest, PointsAreGatheredOnlyInWriteStateForPoint) {
  TShapeFile file;
  file.SetShapeType(1);
  file.AddPoint("before write state", 99, 99);
  file.SetMode(ShapeFileMode::Write);
  file.SetShapeType(8);
  file.AddPoint("while MultiPoint", 98, 98);
  file.SetShapeType(2);  // not a type the writer takes
  EXPECT_EQ(file.ShapeType(), 8);
  file.SetShapeType(1);
  file.AddPoint("kept", 5, 6);
  EXPECT_EQ(file.PointsAdded(), 1);
  ASSERT_TRUE(file.WriteFiles(File("only.shp")));
  ExpectFiles(File("only"), {{5, 6}});  // the box holds the one point only

  TShapeFile reader;
  testing::ShapeSetBuilder set;
  set.Record(testing::PointContent(1, 1));
  ASSERT_TRUE(reader.Open(set.Write(File("in"))));
  reader.SetShapeType(8);  // ignored in read state
  reader.AddPoint("x", 1, 1);
  EXPECT_EQ(reader.ShapeType(), 3);
  EXPECT_EQ(reader.PointsAdded(), 0);
}

TEST_F(ShapeWriteTest, WritingTwiceGivesTheSameFilesAndReenteringStartsEmpty) {
  TShapeFile file;
  Gather(file, {{7, 8}, {-1234567.5, 0.001}});
  ASSERT_TRUE(file.WriteFiles(File("a.shp")));
  ASSERT_TRUE(file.WriteFiles(File("b.shp")));
  EXPECT_EQ(ReadBytes(File("a.shp")), ReadBytes(File("b.shp")));
  EXPECT_EQ(ReadBytes(File("a.shx")), ReadBytes(File("b.shx")));
  EXPECT_EQ(ReadBytes(File("a.DBF")), ReadBytes(File("b.DBF")));
  // Leaving write state frees the points; entering it again starts a new, empty set.
  file.SetMode(ShapeFileMode::Read);
  EXPECT_EQ(file.PointsAdded(), 0);
  file.SetMode(ShapeFileMode::Write);
  EXPECT_EQ(file.PointsAdded(), 0);
  ASSERT_TRUE(file.WriteFiles(File("c.shp")));
  ExpectFiles(File("c"), {});
}

TEST_F(ShapeWriteTest, OutputNamesComeFromThePathWithItsExtensionReplaced) {
  TShapeFile file;
  Gather(file, {{1, 1}});
  ASSERT_TRUE(file.WriteFiles(File("survey.points.gcp")));
  for (const char* name : {"survey.points.shp", "survey.points.shx", "survey.points.DBF"})
    EXPECT_TRUE(std::filesystem::exists(File(name))) << name;
  EXPECT_FALSE(std::filesystem::exists(File("survey.points.gcp")));
  EXPECT_FALSE(std::filesystem::exists(File("survey.points.dbf")));
}

TEST_F(ShapeWriteTest, NothingIsWrittenOutsideWriteStateOrWithoutPath) {
  TShapeFile idle;
  EXPECT_FALSE(idle.WriteFiles(File("idle.shp")));
  TShapeFile file;
  Gather(file, {{1, 1}});
  EXPECT_FALSE(file.WriteFiles(""));
  file.SetMode(ShapeFileMode::Read);
  EXPECT_FALSE(file.WriteFiles(File("read.shp")));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

TEST_F(ShapeWriteTest, OtherTypesWriteHeaderOnlyFiles) {
  TShapeFile file;
  file.SetMode(ShapeFileMode::Write);
  file.SetShapeType(8);
  file.AddPoint("dropped", 1, 1);
  ASSERT_TRUE(file.WriteFiles(File("mp.shp")));
  const auto expected = ExpectedPointSet({}, 8);
  EXPECT_EQ(ReadBytes(File("mp.shp")), expected.shp);
  EXPECT_EQ(ReadBytes(File("mp.shx")), expected.shx);
  EXPECT_EQ(ReadBytes(File("mp.DBF")), expected.dbf);
}

// A failure at any step of any of the three files, also at a later write than the first: the
// result is false, LastError and WriteErrorFile say what failed, the set written before stays
// byte for byte and no file of the failed writing is left (the files are written under other
// names and replace the set only once all three are complete).
TEST_F(ShapeWriteTest, InputOutputFailuresGiveFalseAndKeepTheEarlierSet) {
  struct Case {
    const char* name;
    platform::IoStep step;
    const char* fileSuffix;  // the file whose step fails
    int occurrence;          // ... the n-th time the step is taken for it
  };
  const Case cases[] = {
      {"create main", platform::IoStep::kCreate, ".shp", 1},
      {"create index", platform::IoStep::kCreate, ".shx", 1},
      {"create table", platform::IoStep::kCreate, ".DBF", 1},
      {"open table", platform::IoStep::kOpen, ".DBF", 1},
      {"write main header", platform::IoStep::kWrite, ".shp", 1},
      {"write the main records", platform::IoStep::kWrite, ".shp", 2},
      {"write index header", platform::IoStep::kWrite, ".shx", 1},
      {"write the index entries", platform::IoStep::kWrite, ".shx", 2},
      {"write table header", platform::IoStep::kWrite, ".DBF", 1},
      {"write the table records", platform::IoStep::kWrite, ".DBF", 5},
      {"close main", platform::IoStep::kClose, ".shp", 1},
      {"close index", platform::IoStep::kClose, ".shx", 1},
      {"close table", platform::IoStep::kClose, ".DBF", 2},
      {"seek table", platform::IoStep::kSeek, ".DBF", 1},
      {"replace main", platform::IoStep::kRename, ".shp", 1},
      {"replace index", platform::IoStep::kRename, ".shx", 1},
      {"replace table", platform::IoStep::kRename, ".DBF", 1},
  };
  const std::vector<Xy> earlier = {{7, 8}};
  const std::vector<Xy> points = {{1, 2}, {3, 4}, {5, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = dir_.Path() / (std::string("f") + std::to_string(&c - cases));
    std::filesystem::create_directory(folder);
    const std::string base = (folder / "pts").string();
    TShapeFile first;
    Gather(first, earlier);
    ASSERT_TRUE(first.WriteFiles(base + ".shp"));

    int taken = 0;
    platform::SetIoFaultHook([&](platform::IoStep step, const std::string& path) {
      if (step != c.step || !IsFileOf(path, c.fileSuffix)) return 0;
      return ++taken == c.occurrence ? ENOSPC : 0;
    });
    TShapeFile file;
    Gather(file, points);
    EXPECT_FALSE(file.WriteFiles(base + ".shp"));
    platform::SetIoFaultHook(nullptr);
    EXPECT_GE(taken, c.occurrence);
    EXPECT_EQ(file.LastError(), ENOSPC);
    EXPECT_EQ(file.WriteErrorFile(), base + c.fileSuffix);
    ExpectFiles(base, earlier);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 3u);

    // The object stays usable: the same points can be written again.
    ASSERT_TRUE(file.WriteFiles(base + ".shp"));
    EXPECT_EQ(file.LastError(), 0);
    ExpectFiles(base, points);
  }
}

// Records go to the files a chunk at a time: sets of many chunks and of a partial last one
// hold exactly the records one by one would.
TEST_F(ShapeWriteTest, ManyPointsSpanningSeveralChunks) {
  for (const int count : {4096, 4097, 10001}) {
    SCOPED_TRACE(count);
    std::vector<Xy> points;
    for (int i = 0; i < count; ++i) points.push_back({512345.678 + i, -6123456.789 - 0.5 * i});
    TShapeFile file;
    Gather(file, points);
    ASSERT_TRUE(file.WriteFiles(File("many.shp")));
    ExpectFiles(File("many"), points);
  }
}

// A set written with a format: PointZ records of 28 content bytes with the Z range in the
// header, NAME as wide as the longest name (at least 9, names cut at 254), the columns after
// it with asterisks for a number too wide, and the .prj beside the set.
TEST_F(ShapeWriteTest, FormatWritesZNamesColumnsAndProjection) {
  ShapeSetFormat format;
  format.keepNames = true;
  format.z = true;
  format.allColumns = true;
  const std::string longName(300, 'L');
  TShapeFile file;
  file.SetMode(ShapeFileMode::Write);
  file.SetShapeType(1);
  file.SetWriteFormat(format, "GEOGCS[\"x\"]");
  file.AddPoint(ControlPoint{.name = "P1", .imageX = 1.25, .imageY = -2, .mapX = 10, .mapY = 20, .mapZ = -3.5});
  file.AddPoint(ControlPoint{.name = "", .enabled = false, .imageX = 1e30, .mapX = 30, .mapY = 5, .mapZ = 7.25});
  file.AddPoint(ControlPoint{.name = longName, .mapX = 1, .mapY = 2});
  ASSERT_TRUE(file.WriteFiles(File("z.shp")));

  const auto shp = ReadBytes(File("z.shp"));
  ASSERT_EQ(shp.size(), 100u + 3 * 36);
  EXPECT_EQ(shp[32], 11);                                 // PointZ
  EXPECT_EQ(DoubleAt(shp, 68), -3.5);      // Zmin
  EXPECT_EQ(DoubleAt(shp, 76), 7.25);      // Zmax
  EXPECT_EQ(shp[100 + 7], 14);                            // content of 14 words: type, X, Y, Z
  EXPECT_EQ(shp[108], 11);
  EXPECT_EQ(DoubleAt(shp, 108 + 4), 10.0);
  EXPECT_EQ(DoubleAt(shp, 108 + 20), -3.5);
  const auto shx = ReadBytes(File("z.shx"));
  ASSERT_EQ(shx.size(), 100u + 3 * 8);
  EXPECT_EQ(shx[100 + 8 + 3], (100 + 36) / 2);  // the second record's offset in words
  EXPECT_EQ(shx[100 + 7], 14);

  const auto dbf = ReadBytes(File("z.DBF"));
  // Four descriptors: NAME C(254), USED C(3), IMAGE_X and IMAGE_Y N(24,3).
  const std::size_t headerLength = 32 + 4 * 32 + 1;
  const std::size_t recordLength = 1 + 254 + 3 + 24 + 24;
  ASSERT_EQ(dbf.size(), headerLength + 3 * recordLength + 1);
  EXPECT_EQ(dbf[8] | dbf[9] << 8, static_cast<int>(headerLength));
  EXPECT_EQ(dbf[10] | dbf[11] << 8, static_cast<int>(recordLength));
  const auto descriptor = [&](int k) { return std::string(dbf.begin() + 32 + 32 * k, dbf.begin() + 32 + 32 * k + 18); };
  EXPECT_EQ(descriptor(0).substr(0, 4), "NAME");
  EXPECT_EQ(descriptor(1).substr(0, 4), "USED");
  EXPECT_EQ(descriptor(2).substr(0, 7), "IMAGE_X");
  EXPECT_EQ(descriptor(3).substr(0, 7), "IMAGE_Y");
  EXPECT_EQ(descriptor(0)[11], 'C');
  EXPECT_EQ(static_cast<unsigned char>(descriptor(0)[16]), 254);
  EXPECT_EQ(descriptor(2)[11], 'N');
  EXPECT_EQ(descriptor(2)[16], 24);
  EXPECT_EQ(descriptor(2)[17], 3);
  const auto record = [&](int k) {
    return std::string(dbf.begin() + static_cast<std::ptrdiff_t>(headerLength + recordLength * k),
                       dbf.begin() + static_cast<std::ptrdiff_t>(headerLength + recordLength * (k + 1)));
  };
  EXPECT_EQ(record(0), " P1" + std::string(252, ' ') + "Yes" + std::string(19, ' ') + "1.250" +
                           std::string(18, ' ') + "-2.000");
  EXPECT_EQ(record(1), std::string(255, ' ') + "No " + std::string(24, '*') + std::string(19, ' ') + "0.000");
  EXPECT_EQ(record(2).substr(0, 255), " " + longName.substr(0, 254));
  EXPECT_EQ(testing::ReadText(File("z.prj")), "GEOGCS[\"x\"]");
}

// Names shorter than the record numbers' field keep its width of 9; without names the field
// holds the record number as in the plain set.
TEST_F(ShapeWriteTest, NameFieldIsAtLeastNineWide) {
  for (const bool keepNames : {false, true}) {
    SCOPED_TRACE(keepNames);
    ShapeSetFormat format;
    format.keepNames = keepNames;
    TShapeFile file;
    file.SetMode(ShapeFileMode::Write);
    file.SetShapeType(1);
    file.SetWriteFormat(format);
    file.AddPoint("A", 10, 20);
    file.AddPoint("B", 30, 5);
    ASSERT_TRUE(file.WriteFiles(File("n.shp")));
    auto expected = ExpectedPointSet({{10, 20}, {30, 5}});
    EXPECT_EQ(ReadBytes(File("n.shp")), expected.shp);
    if (keepNames) {
      // The plain table with "A" and "B" for "1" and "2".
      expected.dbf[66] = 'A';
      expected.dbf[76] = 'B';
    }
    EXPECT_EQ(ReadBytes(File("n.DBF")), expected.dbf);
    EXPECT_FALSE(std::filesystem::exists(File("n.prj")));
  }
}

// A failure at any step of the .prj leaves the earlier set, its .prj included, as it was.
TEST_F(ShapeWriteTest, ProjectionFailuresKeepTheEarlierSet) {
  const auto write = [&](const std::vector<Xy>& points, const std::string& projection) {
    TShapeFile file;
    file.SetMode(ShapeFileMode::Write);
    file.SetShapeType(1);
    file.SetWriteFormat(ShapeSetFormat{}, projection);
    for (const Xy& p : points) file.AddPoint("", p.x, p.y);
    return file.WriteFiles(File("p.shp"));
  };
  ASSERT_TRUE(write({{7, 8}}, "OLD"));
  for (const platform::IoStep step :
       {platform::IoStep::kCreate, platform::IoStep::kWrite, platform::IoStep::kClose, platform::IoStep::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    platform::SetIoFaultHook([step](platform::IoStep s, const std::string& path) {
      return s == step && IsFileOf(path, ".prj") ? ENOSPC : 0;
    });
    EXPECT_FALSE(write({{1, 2}, {3, 4}}, "NEW"));
    platform::SetIoFaultHook(nullptr);
    ExpectFiles(File("p"), {{7, 8}});
    EXPECT_EQ(testing::ReadText(File("p.prj")), "OLD");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.Path())) ++files;
    EXPECT_EQ(files, 4u);
  }
}

TEST_F(ShapeWriteTest, MissingFolderGivesFalse) {
  TShapeFile file;
  Gather(file, {{1, 2}});
  EXPECT_FALSE(file.WriteFiles(File("no/such/folder/pts.shp")));
}

// ---- peers read what we write ----

class ShapePeerTest : public ShapeWriteTest {
 protected:
  void WriteSample() {
    TShapeFile file;
    Gather(file, {{512345.678, 6123456.789}, {-1234567.5, 0.125}, {10, 20}});
    ASSERT_TRUE(file.WriteFiles(File("peer.shp")));
  }
};

TEST_F(ShapePeerTest, PyshpAndDbfreadReadOurFiles) {
  if (RunTool("/usr/bin/python3 -c 'import shapefile, dbfread'") != 0)
    GTEST_SKIP() << "pyshp/dbfread not installed";
  WriteSample();
  const std::string script =
      "import sys, shapefile, dbfread\n"
      "r = shapefile.Reader(sys.argv[1])\n"
      "print(r.shapeType, len(r))\n"
      "for s in r.shapes(): print('%.3f %.3f' % tuple(s.points[0]))\n"
      "for rec in dbfread.DBF(sys.argv[1][:-4] + '.DBF'): print(repr(rec['NAME']))\n";
  testing::WriteText(File("check.py"), script);
  EXPECT_EQ(Capture("/usr/bin/python3 " + File("check.py") + " " + File("peer.shp")),
            "1 3\n512345.678 6123456.789\n-1234567.500 0.125\n10.000 20.000\n'1'\n'2'\n'3'\n");
}

TEST_F(ShapePeerTest, OgrinfoReadsOurFiles) {
  if (!HaveTool("ogrinfo")) GTEST_SKIP() << "gdal-bin not installed";
  WriteSample();
  const std::string out = Capture("ogrinfo -ro -al " + File("peer.shp"));
  EXPECT_NE(out.find("Geometry: Point"), std::string::npos) << out;
  EXPECT_NE(out.find("Feature Count: 3"), std::string::npos) << out;
  EXPECT_NE(out.find("POINT (512345.678 6123456.789)"), std::string::npos) << out;
  EXPECT_NE(out.find("POINT (-1234567.5 0.125)"), std::string::npos) << out;
  EXPECT_NE(out.find("NAME (String) = 3"), std::string::npos) << out;
}

// A named set written beside tables of its base name in other letter cases (cp.dbf left by
// another program beside cp.DBF; cp.Dbf, cp.dBF and cp.dbf): GDAL and pyshp read the new
// names, and one table is left.
class TableSpellingPeerTest : public ShapePeerTest {
 protected:
  void WriteNamed(const std::string& path, const std::vector<std::string>& names) {
    ShapeSetFormat format;
    format.keepNames = true;
    TShapeFile file;
    file.SetMode(ShapeFileMode::Write);
    file.SetShapeType(1);
    file.SetWriteFormat(format);
    double x = 0;
    for (const std::string& name : names) file.AddPoint(ControlPoint{.name = name, .mapX = ++x, .mapY = 2 * x});
    ASSERT_TRUE(file.WriteFiles(path));
  }
  std::vector<std::string> Tables() const {
    std::vector<std::string> tables;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      const std::string name = entry.path().filename().string();
      if (name.size() == 6 && (name.substr(3) == "dbf" || name.substr(3) == "DBF" || name.substr(3) == "Dbf" ||
                               name.substr(3) == "dBF"))
        tables.push_back(name);
    }
    std::sort(tables.begin(), tables.end());
    return tables;
  }
};

TEST_F(TableSpellingPeerTest, PeersReadTheNewNames) {
  const bool pyshp = RunTool("/usr/bin/python3 -c 'import shapefile'") == 0;
  const bool gdal = HaveTool("ogrinfo");
  if (!pyshp && !gdal) GTEST_SKIP() << "neither pyshp nor gdal-bin installed";
  testing::WriteText(File("names.py"),
                     "import sys, shapefile\n"
                     "r = shapefile.Reader(sys.argv[1])\n"
                     "print(' '.join(rec[0] for rec in r.records()))\n");
  const struct {
    std::vector<const char*> stale;
    const char* table;
  } cases[] = {{{".dbf", ".DBF"}, "cp.dbf"}, {{".Dbf", ".dBF", ".dbf"}, "cp.dbf"}, {{".Dbf", ".dBF"}, "cp.DBF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
      if (!entry.path().string().ends_with(".py")) std::filesystem::remove(entry.path());
    WriteNamed(File("old.shp"), {"OLD1", "OLD2", "OLD3", "OLD4"});
    for (const char* ext : c.stale) std::filesystem::copy_file(File("old.DBF"), File(std::string("cp") + ext));
    WriteNamed(File("cp.shp"), {"NEW1", "NEW2", "NEW3"});
    EXPECT_EQ(Tables(), std::vector<std::string>{c.table});
    if (pyshp) {
      EXPECT_EQ(Capture("/usr/bin/python3 " + File("names.py") + " " + File("cp.shp")), "NEW1 NEW2 NEW3\n");
    }
    if (gdal) {
      const std::string out = Capture("ogrinfo -ro -al " + File("cp.shp"));
      EXPECT_NE(out.find("NAME (String) = NEW3"), std::string::npos) << out;
      EXPECT_EQ(out.find("OLD"), std::string::npos) << out;
    }
  }
}

TEST_F(ShapePeerTest, ShapelibDumpsOurFiles) {
  if (!HaveTool("shpdump")) GTEST_SKIP() << "shapelib tools not installed";
  WriteSample();
  const std::string out = Capture("shpdump -validate " + File("peer.shp"));
  EXPECT_NE(out.find("Shapefile Type: Point   # of Shapes: 3"), std::string::npos) << out;
  EXPECT_NE(out.find("(512345.678,6123456.789, 0)"), std::string::npos) << out;
}

}  // namespace
}  // namespace lodrin
