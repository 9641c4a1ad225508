#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>

#include "app/command_line.h"
#include "app/convert.h"
#include "gcp/GCPList.h"
#include "platform/clock.h"
#include "platform/ui_hooks.h"
#include "shape/Shape.h"
#include "tests/shape/shape_fixtures.h"

namespace lodrin {
namespace {

using testing::Bytes;
using testing::ExpectedPointSet;
using testing::HaveTool;
using testing::NullContent;
using testing::PointContent;
using testing::PointZContent;
using testing::PolyContent;
using testing::ReadBytes;
using testing::ReadText;
using testing::RunTool;
using testing::ShapeSetBuilder;
using testing::WriteText;
using testing::Xy;

// One GCP line as the writer lays it out: name, flag, five values right-aligned to 10.
std::string GcpLine(const std::string& name, double x, double y, double z = 0.0) {
  // The width 10 is a minimum, not a limit: 12.5 becomes five characters of padding-free text
  // short of it and is padded, while -1234567.5 prints as the 12 characters -1234567.500 and
  // pushes the line wider. With every value within the width the text takes 61 characters, so 128
  // leaves room for wide coordinates.
  char buf[128];
  std::snprintf(buf, sizeof buf, "\tYes\t%10.3f\t%10.3f\t%10.3f\t%10.3f\t%10.3f\r\n", 0.0, 0.0, x, y, z);
  // The name is joined outside the buffer, so its length cannot cut the values short.
  return name + buf;
}

// Fixture for the driver tests: it fixes the date and collects message box texts, so that a test
// can compare whole table files and can also assert that a conversion stayed silent.
class DriverTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    // The table files are compared byte for byte with ExpectedPointSet, so the day must be the one
    // those expected bytes are built for and not the day of the run.
    platform::SetClockHook([] {
      return platform::LocalDate{testing::kTableYear, testing::kTableMonth, testing::kTableDay};
    });
    // The hook captures this, so it must not outlive the fixture; TearDown clears it.
    platform::SetMessageBoxHook(
        [this](platform::MessageKind, const std::string& text) { messages_.push_back(text); });
  }
  void TearDown() override {
    // Hooks belong to the process, not to the fixture. Left in place they would reach into later
    // tests, and the message box hook would write to a destroyed vector.
    platform::SetClockHook(nullptr);
    platform::SetMessageBoxHook(nullptr);
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

  // Texts sent to the message box, in order. Tests that expect a failure to be reported through
  // the status alone check that this stays empty.
  std::vector<std::string> messages_;
};

// ---- shape to GCP ----

TEST_F(DriverTest, ShapeToGcpNumbersEveryVertexAcrossRecordsAndParts) {
  // Three vertices, a null record and four vertices in two parts must give seven lines numbered 0
  // to 6: the count runs on over records and parts and never restarts.
  ShapeSetBuilder set;
  // The values sit at the edges of the format: one is wider than its column, and 0.0005 and
  // -0.0005 lie next to the rounding limit of three decimals.
  set.Record(PolyContent(3, {0}, {{12.5, 731.25}, {-1234567.5, 2}, {0.0005, -0.0005}}))
      .Record(NullContent())  // no parts: uses up no number
      .Record(PolyContent(3, {0, 2}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
  const std::string shp = set.Write(File("lines"));
  EXPECT_EQ(ConvertShapeToGcp(shp, File("lines.gcp")), kSuccessfulFinish);
  // The first line is spelled out rather than built with GcpLine, which anchors the helper itself:
  // a wrong layout in GcpLine would show up here instead of being matched by the same mistake.
  EXPECT_EQ(ReadText(File("lines.gcp")),
            "0\tYes\t     0.000\t     0.000\t    12.500\t   731.250\t     0.000\r\n" +
                GcpLine("1", -1234567.5, 2) + GcpLine("2", 0.0005, -0.0005) + GcpLine("3", 1, 1) +
                GcpLine("4", 2, 2) + GcpLine("5", 3, 3) + GcpLine("6", 4, 4));
  EXPECT_TRUE(messages_.empty());
}

// More vertices than the driver holds at once: the points go to the file in batches, and the
// file must still number and hold every vertex in order, across records, parts and batches.
TEST_F(DriverTest, ShapeToGcpOfManyVerticesIsWrittenWhole) {
  // Type 13 carries a Z per vertex, so a batch that mixed up its Z values with those of another
  // would show in the text as well as one that lost points.
  ShapeSetBuilder set(testing::HeaderFields{.shapeType = 13});
  std::string expected;
  int n = 0;
  // The counts add up to 165537 vertices, with records starting at 0, 70001, 70002 and 135537. The
  // record of a single vertex is an edge case of its own: count / 2 is 0, so both of its parts
  // start at vertex 0 and the first one is empty.
  for (const int count : {70001, 1, 65535, 30000}) {
    std::vector<Xy> points;
    std::vector<double> z;
    // i restarts with each record while n runs on, because n is both the expected point number and
    // the source of the coordinates.
    for (int i = 0; i < count; ++i, ++n) {
      // Y grows by 1 and X by 0.001 per vertex, so neighbouring lines differ by more than their
      // number and a swapped or repeated vertex changes the text.
      points.push_back({512345.678 + n * 0.001, -6123456.789 + n});
      // Every seventh vertex gets its own Z, for example -0.0035 at n = 7; the rest share 100.25.
      // This makes a Z shifted by one vertex visible.
      z.push_back(n % 7 == 0 ? -0.0005 * n : 100.25);
      expected += GcpLine(std::to_string(n), points.back().x, points.back().y, z.back());
    }
    // Two parts per record, so that batches also end inside parts.
    set.Record(PolyContent(13, {0, count / 2}, points, z, std::vector<double>(static_cast<std::size_t>(count), 1.0)));
  }
  const std::string shp = set.Write(File("many"));
  const ConvertResult result = ConvertShapeToGcpWith(shp, File("many.gcp"), ConvertOptions{});
  EXPECT_EQ(result.status, kSuccessfulFinish);
  // After the loop n is the total of all records, so the reported count must include the points of
  // every batch and not just the last one.
  EXPECT_EQ(result.points, static_cast<std::uint64_t>(n));
  EXPECT_TRUE(ReadText(File("many.gcp")) == expected);  // (too long to print on a difference)
}

// Takes one record of each listed type through the conversion. The expected lines have Z 0.000 for
// the types without Z, and the M values given to the Z types, such as 99, must not appear.
TEST_F(DriverTest, ShapeToGcpForEveryReadableType) {
  struct Case {
    const char* name;
    std::int32_t type;
    Bytes record;
    std::string expected;
  };
  const Case cases[] = {
      {"Point", 1, PointContent(512345.678, 6123456.789), GcpLine("0", 512345.678, 6123456.789)},
      {"Polygon", 5, PolyContent(5, {0}, {{1, 2}, {3, 4}}), GcpLine("0", 1, 2) + GcpLine("1", 3, 4)},
      {"MultiPoint", 8, testing::MultiPointContent({{5, 6}, {7, 8}}),
       GcpLine("0", 5, 6) + GcpLine("1", 7, 8)},
      {"PointZ keeps Z, drops M", 11, PointZContent(1, 2, 3.25, 99), GcpLine("0", 1, 2, 3.25)},
      {"PolyLineZ keeps each vertex's Z", 13,
       PolyContent(13, {0}, {{1, 2}, {3, 4}}, {-5.5, 6.5}, std::vector<double>{7, 8}),
       GcpLine("0", 1, 2, -5.5) + GcpLine("1", 3, 4, 6.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The header's type has to agree with the record put into the set, so each case needs a
    // builder of its own.
    ShapeSetBuilder set(testing::HeaderFields{.shapeType = c.type});
    set.Record(c.record);
    // All cases share the names t.shp and t.gcp. Since neighbouring cases expect different text, a
    // conversion that wrote nothing would leave the previous output behind and fail the
    // comparison.
    const std::string shp = set.Write(File("t"));
    EXPECT_EQ(ConvertShapeToGcp(shp, File("t.gcp")), kSuccessfulFinish);
    EXPECT_EQ(ReadText(File("t.gcp")), c.expected);
  }
}

// Each case must fail with its own status, leave no GCP file and show no message box. The box is
// kept for output errors, which the next test covers.
TEST_F(DriverTest, ShapeToGcpFailuresWriteNothing) {
  ShapeSetBuilder good;
  good.Record(PointContent(1, 2));
  // Used for its index alone: paired with the main file of good, it gives a set whose two headers
  // disagree in Ymin.
  ShapeSetBuilder other(testing::HeaderFields{.ymin = -1});
  ShapeSetBuilder nulls;
  nulls.Record(NullContent()).Record(NullContent());
  struct Case {
    const char* name;
    // Puts the input files of the case in place. The lambdas capture the builders and paths by
    // reference, so they have to run while this test's locals are alive.
    std::function<void()> prepare;
    std::string expectedStart;
  };
  const std::string shp = File("in.shp"), shx = File("in.shx");
  const Case cases[] = {
      {"missing .shp", [] {}, "Cannot open the shape file"},
      {"missing .shx", [&] { testing::WriteBytes(shp, good.Shp()); }, "Cannot open the shape file"},
      {"empty .shp",
       [&] {
         testing::WriteBytes(shp, {});
         testing::WriteBytes(shx, good.Shx());
       },
       "Cannot open the shape file"},
      {"headers differ in Ymin",
       [&] {
         testing::WriteBytes(shp, good.Shp());
         testing::WriteBytes(shx, other.Shx());
       },
       "Cannot open the shape file: " + ShapeErrorText(shape_error::kYminDiffers)},
      {"no points", [&] { nulls.Write(File("in")); }, "No points in the shape file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing a file that is not there is no error, so the first case passes through here too.
    // Without this, files of one case would complete the set that the next one needs incomplete.
    std::filesystem::remove(shp);
    std::filesystem::remove(shx);
    c.prepare();
    const std::string status = ConvertShapeToGcp(shp, File("in.gcp"));
    // rfind with position 0 can match only at the start, so the result 0 means that the status
    // begins with the expected text; details may follow it.
    EXPECT_EQ(status.rfind(c.expectedStart, 0), 0u) << status;
    // The output is not removed between cases, so a file written by any earlier case would also be
    // caught here.
    EXPECT_FALSE(Exists("in.gcp"));
  }
  EXPECT_TRUE(messages_.empty());
}

// The output's folder does not exist, so the file cannot be created. This failure is reported
// twice: in the returned status and in one message box.
TEST_F(DriverTest, ShapeToGcpUnwritableOutputShowsMessageAndFails) {
  ShapeSetBuilder set;
  set.Record(PointContent(1, 2));
  const std::string shp = set.Write(File("ok"));
  const std::string status = ConvertShapeToGcp(shp, File("missing/ok.gcp"));
  EXPECT_NE(status, kSuccessfulFinish);
  EXPECT_NE(status.find("Cannot write the output file"), std::string::npos) << status;
  // ASSERT, because the next line reads the first element and must not run on an empty list.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind("Error in output file:\r", 0), 0u);
}

TEST_F(DriverTest, ShapeToGcpNeverWritesOverItsInput) {
  ShapeSetBuilder set;
  set.Record(PointContent(1, 2));
  const std::string shp = set.Write(File("src"));
  // Links give the input files a second path. Comparing path strings would not notice that writing
  // to link.gcp ends up in src.shp, or idx.gcp in src.shx.
  std::filesystem::create_symlink(File("src.shp"), File("link.gcp"));
  std::filesystem::create_symlink(File("src.shx"), File("idx.gcp"));
  // Taken before the first conversion, so every pass of the loop is compared with the original
  // bytes and not with what an earlier pass left.
  const auto shp_bytes = ReadBytes(File("src.shp"));
  const auto shx_bytes = ReadBytes(File("src.shx"));
  // The index counts as input just like the main file: both are tried by their own names and
  // through a link.
  for (const std::string& out : {File("src.shp"), File("link.gcp"), File("idx.gcp"), File("src.shx")}) {
    SCOPED_TRACE(out);
    EXPECT_NE(ConvertShapeToGcp(shp, out), kSuccessfulFinish);
    EXPECT_EQ(ReadBytes(File("src.shp")), shp_bytes);
    EXPECT_EQ(ReadBytes(File("src.shx")), shx_bytes);
  }
  // A .gcp file chosen under the shape file type: the output path is the input itself.
  WriteText(File("pts.gcp"), GcpLine("a", 1, 2));
  // The status is left open, since the text is no shape file either; what matters is that the
  // conversion fails and the file keeps its content.
  EXPECT_NE(ConvertShapeToGcp(File("pts.gcp"), File("pts.gcp")), kSuccessfulFinish);
  EXPECT_EQ(ReadText(File("pts.gcp")), GcpLine("a", 1, 2));
  EXPECT_TRUE(messages_.empty());
}

// ---- GCP to shape ----

TEST_F(DriverTest, GcpToShapeWritesExactFiles) {
  // The third and fourth values after the flag become X and Y, so A gives (10, 20) and B gives
  // (30, 5). Header, comment and blank lines add no point, the flag No does not drop B, and B may
  // lack its last value.
  WriteText(File("pts.gcp"),
            ";S=src\r\n;D=dst\r\n;P=prj\r\nA\tYes\t1.000\t2.000\t10.000\t20.000\t5.000\r\n"
            "\r\n; comment\r\nB\tNo\t0\t0\t30\t5\r\n");
  EXPECT_EQ(ConvertGcpToShape(File("pts.gcp"), File("pts.shp")), kSuccessfulFinish);
  const auto expected = ExpectedPointSet({{10, 20}, {30, 5}});
  EXPECT_EQ(ReadBytes(File("pts.shp")), expected.shp);
  EXPECT_EQ(ReadBytes(File("pts.shx")), expected.shx);
  // The table is written with an upper-case extension; on a file system that tells letter case
  // apart, .dbf would be another file.
  EXPECT_EQ(ReadBytes(File("pts.DBF")), expected.dbf);
}

// A file without point lines converts to nothing: an earlier set of that name is not replaced
// by an empty one.
TEST_F(DriverTest, GcpToShapeHeaderOnlyFileFailsAndKeepsTheEarlierSet) {
  WriteText(File("h.gcp"), GcpLine("a", 1, 2));
  // The first conversion must succeed, otherwise there would be no earlier set whose survival
  // could be tested.
  ASSERT_EQ(ConvertGcpToShape(File("h.gcp"), File("h.shp")), kSuccessfulFinish);
  const std::vector<std::uint8_t> earlier = ReadBytes(File("h.shp"));
  // The same GCP file now holds header lines without a point, and is converted to the same output
  // name again.
  WriteText(File("h.gcp"), ";S=a\r\n;D=b\r\n;P=c\r\n");
  EXPECT_EQ(ConvertGcpToShape(File("h.gcp"), File("h.shp")), "No points in the GCP file");
  EXPECT_EQ(ReadBytes(File("h.shp")), earlier);
}

// An empty file and an absent one are both reported as unreadable, unlike a file with header lines
// but no points, which can be read and has a status of its own.
TEST_F(DriverTest, GcpToShapeUnreadableInputWritesNothing) {
  WriteText(File("empty.gcp"), "");
  for (const char* name : {"empty", "absent"}) {
    SCOPED_TRACE(name);
    const std::string status =
        ConvertGcpToShape(File(std::string(name) + ".gcp"), File(std::string(name) + ".shp"));
    EXPECT_NE(status, kSuccessfulFinish);
    EXPECT_EQ(status.rfind("Cannot read the GCP file", 0), 0u) << status;
    // All three files of the set are checked, so a failure after creating one of them would not
    // pass.
    for (const char* ext : {".shp", ".shx", ".DBF"}) EXPECT_FALSE(Exists(std::string(name) + ext)) << ext;
  }
}

TEST_F(DriverTest, GcpToShapeUnwritableOutputFails) {
  WriteText(File("p.gcp"), GcpLine("a", 1, 2));
  const std::string status = ConvertGcpToShape(File("p.gcp"), File("missing/p.shp"));
  EXPECT_NE(status, kSuccessfulFinish);
  // The status names the set's main file and ends with the system's text for a missing folder. In
  // this direction no message box appears, in contrast to a failed GCP output.
  EXPECT_EQ(status, "Cannot write the output file " + File("missing/p.shp") + ": No such file or directory");
  EXPECT_TRUE(messages_.empty());
}

// The variants differ in point names, flags, the first two values, the last value, header lines,
// separators and decimal sign. Just the map coordinates agree, and they alone may decide the bytes
// of the set.
TEST_F(DriverTest, GcpFilesDifferingOnlyInIgnoredFieldsGiveSameOutput) {
  const std::string variants[] = {
      GcpLine("0", 512345.678, 6123456.789) + GcpLine("1", -1.5, 2.25),
      ";S=one\r\n;D=two\r\n;P=three\r\n" +
          std::string("first\tNo\t11.5\t-3\t512345.678\t6123456.789\t100\r\n") +
          "second\tyes\t1\t2\t-1.500\t2.250\t-7\r\n",
      "\t\t\tX\tNO\t9\t9\t512345,678\t6123456,789\t1\r\n\r\nY Yes 0 0 -1.5 2.25\r\n",
  };
  // The outputs are gathered first and compared after all variants have been converted, one entry
  // per variant at the same index in each vector.
  std::vector<std::vector<std::uint8_t>> shp, shx, dbf;
  for (std::size_t i = 0; i < std::size(variants); ++i) {
    SCOPED_TRACE(i);
    const std::string base = File("v" + std::to_string(i));
    WriteText(base + ".gcp", variants[i]);
    ASSERT_EQ(ConvertGcpToShape(base + ".gcp", base + ".shp"), kSuccessfulFinish);
    shp.push_back(ReadBytes(base + ".shp"));
    shx.push_back(ReadBytes(base + ".shx"));
    dbf.push_back(ReadBytes(base + ".DBF"));
  }
  // These coordinates have at most three decimals, so the text that GcpLine prints reads back as
  // exactly these numbers and an exact comparison is possible.
  const auto expected = ExpectedPointSet({{512345.678, 6123456.789}, {-1.5, 2.25}});
  for (std::size_t i = 0; i < shp.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shp[i], expected.shp);
    EXPECT_EQ(shx[i], expected.shx);
    EXPECT_EQ(dbf[i], expected.dbf);
  }
}

// The conversion takes each point line as it is read. It must write exactly what the list of
// the whole file gives to the shape writer: for the examples and for random GCP texts of every
// kind of line (headers, comments, indented and loosely spaced lines, decimal commas, numbers
// that are not numbers, missing fields, CR-only breaks, byte 26, lines without a line end).
TEST_F(DriverTest, GcpToShapeWritesWhatTheListOfTheWholeFileGives) {
  std::vector<std::string> texts;
  texts.push_back(testing::ReadText(testing::SourceDir() + "/examples/control_points.gcp"));
  // The seed is fixed, and the standard defines the sequence of this engine, so a failing text
  // number names the same text in every run.
  std::mt19937 random(20261215);
  const auto pick = [&](std::initializer_list<const char*> options) {
    // The remainder of a raw draw picks the option. A standard distribution could map the same
    // draws differently from one library to another and so change the texts.
    return std::string(*(options.begin() + random() % options.size()));
  };
  for (int t = 0; t < 40; ++t) {
    std::string text;
    // Between 0 and 299 lines; 0 gives the empty text that the loop below handles separately.
    const int lines = static_cast<int>(random() % 300);
    for (int i = 0; i < lines; ++i) {
      text += pick({"", "", "\t\t\t", " ", ";", ";S=x", ";D=", " ;"});
      text += pick({"P1", "name", "7", "", "x y"});
      // The condition draws a new number before every field, so the line length is not evenly
      // spread. One line in eight or so has no field at all, and the largest draw, 7, allows at
      // most seven fields.
      for (int f = 0; f < static_cast<int>(random() % 8); ++f) {
        text += pick({"\t", " ", "  \t "});
        // The first field stands where the flag belongs; the others are numbers, among them text
        // that is no number and 1e400, which is beyond the range of a double.
        text += f == 0 ? pick({"Yes", "no", "YES", "1"})
                       : pick({"0", "12.5", "-731,25", "1e3", "abc", "1.2.3", "512345.678", "-0", "1e400", ".5"});
      }
      text += pick({"\r\n", "\n", "\r\n", "\r", "\x1a", "\r\n\r\n"});
    }
    texts.push_back(text);
  }
  for (std::size_t t = 0; t < texts.size(); ++t) {
    SCOPED_TRACE(t);
    WriteText(File("in.gcp"), texts[t]);
    const std::string status = ConvertGcpToShape(File("in.gcp"), File("streamed.shp"));
    TGCPList list;
    // The list is the reference: where it cannot load the text, the conversion has to fail as
    // well, and there is no output to compare.
    if (!list.LoadFromFile(File("in.gcp"))) {
      EXPECT_NE(status, kSuccessfulFinish);  // an empty text
      continue;
    }
    // A text with comments alone would end in the status for no points, so this also relies on
    // every loaded text having a point line. Keep that in mind when changing the seed or the
    // options.
    ASSERT_EQ(status, kSuccessfulFinish);
    // Builds the reference set from the loaded list: mode and type are set first, then the points
    // are added in list order, and the files are written under another name beside the streamed
    // ones.
    TShapeFile listed;
    listed.SetMode(ShapeFileMode::Write);
    listed.SetShapeType(shape_type::kPoint);
    for (int i = 0; i < list.Count(); ++i) listed.AddPoint(list.PointName(i), list.PointMapX(i), list.PointMapY(i));
    ASSERT_TRUE(listed.WriteFiles(File("listed.shp")));
    for (const char* ext : {".shp", ".shx", ".DBF"}) {
      SCOPED_TRACE(ext);
      EXPECT_EQ(ReadBytes(File(std::string("streamed") + ext)), ReadBytes(File(std::string("listed") + ext)));
    }
  }
}

TEST_F(DriverTest, GcpToShapeNeverWritesOverItsInput) {
  const std::string text = GcpLine("a", 1, 2);
  // Each input is one of the three files its own output path names.
  for (const char* name : {"x.shp", "x.shx", "x.DBF"}) {
    SCOPED_TRACE(name);
    // Empties the folder, so that the count below speaks of this case alone.
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) std::filesystem::remove(e.path());
    WriteText(File(name), text);
    EXPECT_NE(ConvertGcpToShape(File(name), File("x.shp")), kSuccessfulFinish);
    EXPECT_EQ(ReadText(File(name)), text);
    // The default-constructed iterator is the end, so the distance is the number of entries. One
    // entry means that the refusal came before any other file of the set was created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                            std::filesystem::directory_iterator()),
              1);
  }
  // Through a link: out.shx, one of the output files, is a link to the GCP file.
  WriteText(File("real.gcp"), text);
  // The clash is with the index and not with the main file, so checking the given output path
  // alone would miss it.
  std::filesystem::create_symlink(File("real.gcp"), File("out.shx"));
  EXPECT_NE(ConvertGcpToShape(File("real.gcp"), File("out.shp")), kSuccessfulFinish);
  EXPECT_EQ(ReadText(File("real.gcp")), text);
  // The main file must be absent too: the clash has to be found before the first file is written.
  EXPECT_FALSE(Exists("out.shp"));
}

// A point set may write a .prj from its source's coordinate system: a source file named like
// that .prj is refused, whatever its format, and stays as it was.
TEST_F(DriverTest, PointSetNeverWritesOverAnInputNamedItsPrj) {
  // Both texts state a coordinate system, which is what would make the point set write a.prj
  // beside a.shp, right over the input.
  const struct {
    const char* what;
    PointFormat from;
    std::string text;
  } cases[] = {
      {"QGIS points", PointFormat::kPoints,
       "#CRS: GEOGCS[\"WGS 84\"]\nmapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n1,2,3,-4,1,0,0,0\n"},
      {"GDAL option file", PointFormat::kGdal, "-a_srs \"GEOGCS[\\\"WGS 84\\\"]\"\n-gcp 3 4 1 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) std::filesystem::remove(e.path());
    WriteText(File("a.prj"), c.text);
    const ConvertResult result = ConvertFormats(c.from, PointFormat::kShp, File("a.prj"), File("a.shp"), ConvertOptions{});
    // The failure has to be a refusal, not a read or write error, which shows that the clash
    // itself was recognised.
    EXPECT_EQ(result.failure, ConvertFailure::kRefused) << result.status;
    EXPECT_EQ(result.status,
              "Nothing converted: the output file " + File("a.prj") + " is the input file " + File("a.prj"));
    EXPECT_EQ(ReadText(File("a.prj")), c.text);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                            std::filesystem::directory_iterator()),
              1);
  }
}

TEST_F(DriverTest, RoundTripThroughGcpKeepsCoordinatesOfPeerFile) {
  // The input comes from other software here, so the test is skipped where those command-line
  // tools are missing.
  if (!HaveTool("shpcreate") || !HaveTool("shpadd")) GTEST_SKIP() << "shapelib tools not installed";
  const std::string base = File("peer");
  // Four decimals go in and the GCP text keeps three, so 0.0004 comes back as 0 and 99999.9995
  // lies half way between two printable values.
  const std::vector<Xy> points = {{512345.678, 6123456.789}, {-1234567.5, 0.001}, {0.0004, 99999.9995}};
  ASSERT_EQ(RunTool("shpcreate " + base + " point"), 0);
  for (const Xy& p : points) {
    char args[128];
    std::snprintf(args, sizeof args, " %.4f %.4f", p.x, p.y);
    ASSERT_EQ(RunTool("shpadd " + base + args), 0);
  }
  ASSERT_EQ(ConvertShapeToGcp(base + ".shp", File("mid.gcp")), kSuccessfulFinish);
  ASSERT_EQ(ConvertGcpToShape(File("mid.gcp"), File("back.shp")), kSuccessfulFinish);
  TShapeFile back;
  ASSERT_TRUE(back.Open(File("back.shp")));
  const auto read = testing::Walk(back);
  ASSERT_EQ(read.size(), points.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    // Rounding to three decimals moves a value by at most 0.0005. The extra 1e-9 absorbs
    // floating-point error for values that lie right at that limit, such as 99999.9995.
    EXPECT_LE(std::fabs(read[i].X - points[i].x), 0.0005 + 1e-9) << i;
    EXPECT_LE(std::fabs(read[i].Y - points[i].y), 0.0005 + 1e-9) << i;
  }
}

TEST_F(DriverTest, ExamplesConvert) {
  // Only the main files and indexes are copied, without tables or projection files, so the
  // conversions must manage with those two.
  const std::filesystem::path examples = std::filesystem::path(testing::SourceDir()) / "examples";
  for (const char* name : {"roads.shp", "roads.shx", "levels.shp", "levels.shx", "control_points.gcp"})
    std::filesystem::copy_file(examples / name, dir_.Path() / name);

  ASSERT_EQ(ConvertShapeToGcp(File("roads.shp"), File("roads.gcp")), kSuccessfulFinish);
  const std::string roads = ReadText(File("roads.gcp"));
  EXPECT_EQ(roads.rfind(GcpLine("0", 512345.678, 6123456.789) + GcpLine("1", 512360.125, 6123470.5), 0), 0u);
  EXPECT_NE(roads.find(GcpLine("3", 512390, 6123480)), std::string::npos);  // second part, numbering runs on
  EXPECT_NE(roads.find(GcpLine("13", 512071.25, 6123060)), std::string::npos);
  // Fourteen line ends match the numbers 0 to 13, so the line numbered 13 found above is the last
  // one.
  EXPECT_EQ(std::count(roads.begin(), roads.end(), '\n'), 14);

  ASSERT_EQ(ConvertShapeToGcp(File("levels.shp"), File("levels.gcp")), kSuccessfulFinish);
  const std::string levels = ReadText(File("levels.gcp"));
  // Unlike the roads, these lines carry a Z, and it must arrive in the last column.
  EXPECT_EQ(levels.rfind(GcpLine("0", 512345.678, 6123456.789, 101.25), 0), 0u);
  EXPECT_NE(levels.find(GcpLine("6", 512430, 6123515, 100)), std::string::npos);

  ASSERT_EQ(ConvertGcpToShape(File("control_points.gcp"), File("control_points.shp")), kSuccessfulFinish);
  TShapeFile points;
  ASSERT_TRUE(points.Open(File("control_points.shp")));
  EXPECT_EQ(points.RecordCount(), 5);
  EXPECT_EQ(points.GetPoint(2, 0, 0), testing::Pt(512100.5, 6123300.25));  // flagged "No", converted alike
}

// ---- the command-line rule ----

class CommandLineTest : public testing::TempDirTest {};

// The first argument alone decides. An existing file with a known extension, in any letter case,
// calls one driver; an existing file of another kind closes the window without a call; no
// argument, a missing path or a folder leaves the window open.
TEST_F(CommandLineTest, RuleTable) {
  struct Call {
    std::string driver, input, output;
  };
  for (const char* name :
       {"a.SHP", "b.Shp", "c.shp", "d.gcp", "points.GCP", "notes.txt", "roads.old.shp", "noext"})
    WriteText(File(name), "x");
  std::filesystem::create_directory(File("dir.shp"));
  struct Case {
    std::vector<std::string> args;
    bool close;
    std::optional<Call> call;
  };
  // Only the last extension is replaced, and by a lower-case one: roads.old.shp gives
  // roads.old.gcp and points.GCP gives points.shp. In the last case a missing first path is not
  // made up for by the valid second one.
  const std::vector<Case> cases = {
      {{}, false, std::nullopt},
      {{File("a.SHP")}, true, Call{"shape", File("a.SHP"), File("a.gcp")}},
      {{File("b.Shp")}, true, Call{"shape", File("b.Shp"), File("b.gcp")}},
      {{File("c.shp")}, true, Call{"shape", File("c.shp"), File("c.gcp")}},
      {{File("roads.old.shp")}, true, Call{"shape", File("roads.old.shp"), File("roads.old.gcp")}},
      {{File("d.gcp")}, true, Call{"gcp", File("d.gcp"), File("d.shp")}},
      {{File("points.GCP")}, true, Call{"gcp", File("points.GCP"), File("points.shp")}},
      {{File("notes.txt")}, true, std::nullopt},
      {{File("noext")}, true, std::nullopt},
      {{File("dir.shp")}, false, std::nullopt},
      {{File("missing.shp")}, false, std::nullopt},
      {{File("c.shp"), File("d.gcp")}, true, Call{"shape", File("c.shp"), File("c.gcp")}},
      {{File("missing.gcp"), File("d.gcp")}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
    std::vector<Call> calls;
    const auto withStatus = [](const char* status) {
      ConvertResult r;
      r.status = status;
      return r;
    };
    Drivers drivers{[&](const std::string& in, const std::string& out) {
                      calls.push_back({"shape", in, out});
                      return withStatus("status shape");
                    },
                    [&](const std::string& in, const std::string& out) {
                      calls.push_back({"gcp", in, out});
                      return withStatus("status gcp");
                    }};
    const CommandLineResult result = ApplyCommandLine(c.args, drivers);
    EXPECT_EQ(result.closeWindow, c.close);
    if (c.call) {
      // Checks for exactly one call before the first is read; a second call would be a failure
      // too.
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].driver, c.call->driver);
      EXPECT_EQ(calls[0].input, c.call->input);
      EXPECT_EQ(calls[0].output, c.call->output);
      EXPECT_EQ(result.statusText, "status " + c.call->driver);
    } else {
      EXPECT_TRUE(calls.empty());
      // No status at all is expected here, which is different from an empty text.
      EXPECT_FALSE(result.statusText.has_value());
    }
  }
}

// The files a conversion would replace, as the question names them: for a GCP file the set's
// shape file, index and every letter case of its table; for a shape file its GCP file. A
// .prj, another set's files and a folder of the name do not count.
TEST_F(CommandLineTest, ExistingOutputsAndTheQuestion) {
  // The files lie in a subfolder to show that the question gives bare file names, without the
  // path.
  std::filesystem::create_directory(File("sub"));
  for (const char* name : {"sub/cp.gcp", "sub/cp.shp", "sub/cp.DBF", "sub/cp.dbf", "sub/cp.Dbf", "sub/cp.prj",
                           "sub/cpx.dbf", "sub/cp.dbf.old", "sub/roads.shp", "sub/lone.gcp"})
    WriteText(File(name), "x");
  // A folder with the name of an output: it exists, but is no file that a conversion could
  // replace.
  std::filesystem::create_directory(File("sub/lone.shp"));
  struct Case {
    const char* input;
    std::vector<std::string> existing;
    std::string question;
  };
#ifdef _WIN32
  // The file system ignores letter case: the three spellings are one file.
  const std::vector<std::string> cpSet{"cp.shp", "cp.DBF"};
  const std::string cpQuestion = "cp.shp and cp.DBF exist. Replace them?";
  const std::string cpQuestionWithIndex = "cp.shp, cp.shx and cp.DBF exist. Replace them?";
#else
  // The shape file comes first, then the spellings of the table with capitals before small
  // letters: DBF, Dbf, dbf.
  const std::vector<std::string> cpSet{"cp.shp", "cp.DBF", "cp.Dbf", "cp.dbf"};
  const std::string cpQuestion = "cp.shp, cp.DBF, cp.Dbf and cp.dbf exist. Replace them?";
  const std::string cpQuestionWithIndex = "cp.shp, cp.shx, cp.DBF, cp.Dbf and cp.dbf exist. Replace them?";
#endif
  const Case cases[] = {
      {"sub/cp.gcp", cpSet, cpQuestion},
      {"sub/roads.shp", {}, ""},
      {"sub/cp.shp", {"cp.gcp"}, "cp.gcp exists. Replace it?"},
      {"sub/lone.gcp", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::vector<std::string> got = ExistingOutputs(DirectionForPath(c.input), File(c.input));
    EXPECT_EQ(got, c.existing);
    // The question is asked about at least one file, so it is not built for an empty list.
    if (!got.empty()) {
      EXPECT_EQ(ReplaceQuestion(got), c.question);
    }
  }
  // The index is added only now, to show that it takes its place between the shape file and the
  // tables.
  WriteText(File("sub/cp.shx"), "x");
  EXPECT_EQ(ReplaceQuestion(ExistingOutputs(Direction::kGcpToShape, File("sub/cp.gcp"))), cpQuestionWithIndex);
  // Two names are joined by "and" without a comma; the longer lists above use commas up to the
  // last pair.
  EXPECT_EQ(ReplaceQuestion({"a.shp", "a.shx"}), "a.shp and a.shx exist. Replace them?");
  EXPECT_EQ(KeptStatus({"a.gcp"}), "Nothing converted: a.gcp was kept");
}

// --ask with the real drivers: the set stays byte for byte unless the question is answered
// Yes, and nobody to answer (no question hook) counts as No.
TEST_F(CommandLineTest, AskFormReplacesOnlyAfterYes) {
  WriteText(File("cp.gcp"), "P1\tYes\t0\t0\t512345.5\t6123456.25\t0\n");
  // Each old file holds its own name, so a replaced or swapped file is recognised by its text.
  for (const char* name : {"cp.shp", "cp.shx", "cp.dbf"}) WriteText(File(name), std::string("old ") + name);
  const auto unchanged = [&] {
    for (const char* name : {"cp.shp", "cp.shx", "cp.dbf"})
      if (ReadText(File(name)) != std::string("old ") + name) return false;
    return true;
  };
  std::vector<std::string> asked;
  bool answer = false;
  bool unchangedWhileAsked = false;
  // The hook looks at the files while the question is open, which proves that nothing is written
  // ahead of the answer. It reads answer by reference, so the later change to true takes effect
  // without setting a new hook.
  platform::SetQuestionHook([&](const std::string& text) {
    asked.push_back(text);
    unchangedWhileAsked = unchanged();
    return answer;
  });
  CommandLineResult r = ApplyCommandLine({"--ask", File("cp.gcp")}, DefaultDrivers());
  EXPECT_EQ(asked, std::vector<std::string>{"cp.shp, cp.shx and cp.dbf exist. Replace them?"});
  EXPECT_FALSE(r.closeWindow);
  EXPECT_EQ(r.statusText, "Nothing converted: cp.shp, cp.shx and cp.dbf were kept");
  EXPECT_TRUE(unchanged());
  answer = true;
  r = ApplyCommandLine({"--ask", File("cp.gcp")}, DefaultDrivers());
  // The hook refers to locals of this test and must not outlive them; clearing it also sets up the
  // last part, where nobody can answer.
  platform::SetQuestionHook(nullptr);
  EXPECT_TRUE(unchangedWhileAsked);
  EXPECT_EQ(r.statusText, kSuccessfulFinish);
  // With --ask the window stays open even after success, while a plain path closes it.
  EXPECT_FALSE(r.closeWindow);
  EXPECT_NE(ReadText(File("cp.shp")), "old cp.shp");
  // No hook: nobody can answer, nothing is replaced.
  WriteText(File("cp.shp"), "old cp.shp");
  r = ApplyCommandLine({"--ask", File("cp.gcp")}, DefaultDrivers());
  // The table may be listed under more than one spelling, so the count is a lower bound. The shape
  // file and the index lead the list and can be checked by position.
  ASSERT_GE(r.kept.size(), 3u);
  EXPECT_EQ(r.kept[0], "cp.shp");
  EXPECT_EQ(r.kept[1], "cp.shx");
  EXPECT_EQ(ReadText(File("cp.shp")), "old cp.shp");
}

TEST_F(CommandLineTest, DefaultDriversConvertBothWays) {
  ShapeSetBuilder set;
  set.Record(PolyContent(3, {0, 1}, {{512345.678, 6123456.789}, {512346.5, 6123457.25}}));
  const std::string shp = set.Write(File("UP"));
  // Upper-case copy with an upper-case index beside it.
  std::filesystem::rename(File("UP.shx"), File("UP.SHX"));
  // Both files now have upper-case extensions, so the index has to be found as UP.SHX beside
  // UP.SHP.
  std::filesystem::rename(File("UP.shp"), File("UP.SHP"));
  CommandLineResult r = ApplyCommandLine({File("UP.SHP")}, DefaultDrivers());
  EXPECT_TRUE(r.closeWindow);
  EXPECT_EQ(r.statusText, kSuccessfulFinish);
  EXPECT_EQ(ReadText(File("UP.gcp")),
            GcpLine("0", 512345.678, 6123456.789) + GcpLine("1", 512346.5, 6123457.25));

  // The date is fixed just for this conversion, the one whose table is compared byte for byte.
  platform::SetClockHook([] {
    return platform::LocalDate{testing::kTableYear, testing::kTableMonth, testing::kTableDay};
  });
  // Converts the GCP file from the first step back, so the two vertices of the line return as two
  // single points. The second argument must have no effect.
  r = ApplyCommandLine({File("UP.gcp"), "ignored"}, DefaultDrivers());
  platform::SetClockHook(nullptr);
  EXPECT_EQ(r.statusText, kSuccessfulFinish);
  const auto expected = ExpectedPointSet({{512345.678, 6123456.789}, {512346.5, 6123457.25}});
  EXPECT_EQ(ReadBytes(File("UP.shp")), expected.shp);
  EXPECT_EQ(ReadBytes(File("UP.shx")), expected.shx);
  EXPECT_EQ(ReadBytes(File("UP.DBF")), expected.dbf);
}

}  // namespace
}  // namespace lodrin
