// The QGIS Georeferencer's .points files: read in every form QGIS has written, failures that
// say the line, the exact bytes written, and a round trip that keeps every value the file holds.
#include "formats/QgisPoints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/PointStream.h"
#include "tests/common/point_stream_support.h"
#include "tests/common/temp_dir.h"

namespace lodrin {
namespace {

using testing::OwnedPoint;
using testing::Read;
using testing::ReadText;
using testing::Written;
using testing::WriteText;

// Drives QgisPointsSource and QgisPointsSink through files in a temporary folder and compares all
// they return: points, coordinate system, failure and report. Reading tests write text and run it
// through ReadPoints; writing tests hand points to WritePoints and look at the result or the
// bytes, and the last test chains the two. Two conventions run through the expected values: the
// file's sourceY is the image line with its sign turned, and a point read from a file is named by
// its running number among the points.
constexpr const char* kWkt =
    "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],UNIT[\"metre\",1],AUTHORITY[\"EPSG\",\"32633\"]]";

// Builds a new source for each call, so nothing carries over from one file to the next. A file
// that cannot be opened does not end the test here: the result then has opened false and the
// failure filled in, and the caller checks both.
Read ReadPoints(const std::string& path) {
  QgisPointsSource source(path);
  return testing::ReadSource(source, {true, true});
}

// The sink lives only inside this call and is destroyed before it returns, so callers look at the
// file, or at its absence, with no writer left. Several tests depend on that when they read the
// bytes or ask whether the file exists.
Written WritePoints(const std::string& path, const std::string& crs, const std::vector<OwnedPoint>& points) {
  QgisPointsSink sink(path);
  return testing::WriteSink(sink, {crs, -1}, points);
}

// Takes the texts out of a report for comparison as one list, and checks on the way that each item
// has the expected strictness. A wrong flag is a non-fatal failure, so the texts are still
// returned and compared. An empty report passes here for either flag; only the caller's comparison
// notices a lost item.
std::vector<std::string> Texts(const std::vector<ReportItem>& items, bool refusedWhenStrict) {
  std::vector<std::string> texts;
  for (const ReportItem& item : items) {
    EXPECT_EQ(item.refusedWhenStrict, refusedWhenStrict) << item.text;
    texts.push_back(item.text);
  }
  return texts;
}

// Loops in these tests use one file name for all their cases, so each case relies on its write
// replacing everything the case before it left.
class QgisPointsTest : public testing::TempDirTest {};

TEST_F(QgisPointsTest, ReadsTheFormsQgisHasWritten) {
  // The order is name, enabled, image x and y, map x, y and z, while a file line starts with the
  // map values. So 512345.5,5123456.75,10.5,-20.25,1 becomes image (10.5, 20.25) and map
  // (512345.5, 5123456.75), enabled. The format has no height, hence the last 0.
  const std::vector<OwnedPoint> two = {{"1", true, 10.5, 20.25, 512345.5, 5123456.75, 0},
                                       {"2", false, 300, 400, 512400, 5123400, 0}};
  // The same points for files without an enable column: a point is enabled unless its line says 0,
  // so the second one differs from the list above.
  const std::vector<OwnedPoint> twoEnabled = {{"1", true, 10.5, 20.25, 512345.5, 5123456.75, 0},
                                              {"2", true, 300, 400, 512400, 5123400, 0}};
  // An empty crs is expected both when the line is missing and when it has nothing after its
  // colon.
  struct Case {
    const char* what;
    std::string text;
    std::string crs;
    std::vector<OwnedPoint> points;
  } cases[] = {
      {"QGIS 3 with its coordinate system",
       std::string("#CRS: ") + kWkt +
           "\nmapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n"
           "512345.5,5123456.75,10.5,-20.25,1,0.1,-0.2,0.22360679774997896\n"
           "512400,5123400,300,-400,0,0,0,0\n",
       kWkt, two},
      {"QGIS 3 without a coordinate system",
       "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n"
       "512345.5,5123456.75,10.5,-20.25,1,0,0,0\n512400,5123400,300,-400,0,0,0,0\n",
       "", two},
      {"residuals QGIS could not work out are not read",
       "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n"
       "512345.5,5123456.75,10.5,-20.25,1,nan,nan,nan\n512400,5123400,300,-400,0,inf,,x\n",
       "", two},
      {"QGIS 2 with five columns",
       "mapX,mapY,pixelX,pixelY,enable\n"
       "512345.5,5123456.75,10.5,-20.25,1\n512400,5123400,300,-400,0\n",
       "", two},
      {"the first Georeferencer: tabs and four columns",
       "mapX\tmapY\tpixelX\tpixelY\n512345.5\t5123456.75\t10.5\t-20.25\n512400\t5123400\t300\t-400\n", "",
       twoEnabled},
      {"tabs and five columns",
       "mapX\tmapY\tpixelX\tpixelY\tenable\n"
       "512345.5\t5123456.75\t10.5\t-20.25\t1\n512400\t5123400\t300\t-400\t0\n",
       "", two},
      {"four columns with commas: enabled",
       "mapX,mapY,pixelX,pixelY\n512345.5,5123456.75,10.5,-20.25\n512400,5123400,300,-400\n", "", twoEnabled},
      {"CR LF line ends, the coordinate system trimmed",
       std::string("#CRS:  ") + kWkt +
           " \r\nmapX,mapY,sourceX,sourceY,enable,dX,dY,residual\r\n"
           "512345.5,5123456.75,10.5,-20.25,1,0,0,0\r\n512400,5123400,300,-400,0,0,0,0\r\n",
       kWkt, two},
      {"a byte order mark before the coordinate system",
       std::string("\xEF\xBB\xBF#CRS: ") + kWkt +
           "\nmapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n"
           "512345.5,5123456.75,10.5,-20.25,1,0,0,0\n512400,5123400,300,-400,0,0,0,0",
       kWkt, two},
      {"a byte order mark before the header",
       "\xEF\xBB\xBFmapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n"
       "512345.5,5123456.75,10.5,-20.25,1,0,0,0\n512400,5123400,300,-400,0,0,0,0\n",
       "", two},
      {"empty and blank lines anywhere",
       "\n#CRS: \n\nmapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n\n"
       "512345.5,5123456.75,10.5,-20.25,1,0,0,0\n \t\n512400,5123400,300,-400,0,0,0,0\n\n\n",
       "", two},
      {"blanks around fields",
       "mapX,mapY,sourceX,sourceY,enable\n"
       " 512345.5 , 5123456.75,10.5 ,-20.25, 1\n512400,5123400,300,-400,0 \n",
       "", two},
      {"numbers in every spelling QGIS may have written",
       "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n5.123455e5,5123456.75E0,+10.5,-2.025e1,1,0,0,0\n"
       "512400.000,5123400.,300,-4e2,0,0,0,0\n",
       "", two},
      {"an image row 0 of either sign reads as line 0",
       "mapX,mapY,sourceX,sourceY\n1,2,3,0\n1,2,-0,-0\n",
       "",
       {{"1", true, 3, 0.0, 1, 2, 0}, {"2", true, -0.0, 0.0, 1, 2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = File("case.points");
    WriteText(path, c.text);
    const Read read = ReadPoints(path);
    EXPECT_TRUE(read.opened);
    EXPECT_EQ(read.failure.kind, ConvertFailure::kNone) << read.failure.status;
    EXPECT_EQ(read.coordinateSystem, c.crs);
    EXPECT_EQ(read.points, c.points);
    // A missing enable column, residuals such as nan, x or an empty field, and blank lines are all
    // normal input, so none of them may leave a report item that a strict run would refuse.
    EXPECT_TRUE(read.report.empty());
  }
}

// More points than the writer's block and the reader's window hold: every line whole, the
// names running on, and the progress within the file's size.
TEST_F(QgisPointsTest, ManyPointsCrossTheBlocks) {
  std::vector<OwnedPoint> points;
  for (int i = 0; i < 30000; ++i) {
    // Grows by about 1.1 a step, and the divisions and factors below spread it over many
    // magnitudes, so the lines differ in length and block ends fall at varying places within them.
    const double v = 1 + i + 0.1 * i;
    // The names equal the running numbers and Z is 0, so the file holds everything and the report
    // has to stay empty. Every seventh point, from the first on, is disabled.
    points.push_back({std::to_string(i + 1), i % 7 != 0, v, -v / 3, v * 1e5, v / 1e5, 0});
  }
  const std::string path = File("many.points");
  const Written written = WritePoints(path, "", points);
  ASSERT_TRUE(written.ok) << written.failure.status;
  EXPECT_TRUE(written.report.empty());
  // Guards the test itself: 3 << 18 is 786432 bytes, so the 30000 lines must average more than 26
  // bytes. With fewer points or shorter lines the file could fit in too few blocks to test the
  // crossings.
  ASSERT_GT(std::filesystem::file_size(path), std::uintmax_t{3} << 18);

  // Driven by hand instead of through ReadPoints, since the progress has to be checked after each
  // point. Open comes first; Total is compared with the file's size right after it.
  QgisPointsSource source(path);
  PointSource& s = source;
  ASSERT_TRUE(s.Open({true, false}));
  EXPECT_EQ(s.Total(), std::filesystem::file_size(path));
  ControlPoint p;
  std::size_t i = 0;
  for (; s.Next(p); ++i) {
    // Stops the test before the index below runs past the vector, should the reader deliver more
    // points than were written.
    ASSERT_LT(i, points.size());
    const OwnedPoint& q = points[i];
    ASSERT_EQ(OwnedPoint::Of(p), q);
    EXPECT_LE(s.Done(), s.Total());
  }
  // Next returns false at the end as well as on a failure, so the count and the failure kind are
  // both needed to show that the file was read to its end.
  EXPECT_EQ(i, points.size());
  EXPECT_EQ(s.Failure().kind, ConvertFailure::kNone);
}

// A bad line fails the whole file with its line number, after the points before it.
TEST_F(QgisPointsTest, BadLinesFailTheFileWithTheirLine) {
  constexpr const char* kHead = "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n";
  struct Case {
    // The separator is found for each line, not taken from the header: a line with tabs under this
    // comma header still counts 3 fields. Blanks do not separate, so "1 2 3 4" is 1 field.
    std::string text;
    std::size_t pointsBefore;
    // Quoted text is cut after 40 characters: 60 nines and an x show as 40 nines and "...". A
    // number too large for a double, such as 1e400, has its own wording, apart from text that is
    // no number.
    std::string why;  // after "Cannot read the QGIS points file <path>: "
  } cases[] = {
      {std::string(kHead) + "1,2,3,-4,1,0,0,0\n1,2,3\n", 1, "line 3: 3 fields, at least 4 needed"},
      {std::string(kHead) + "1\t2\t3\n", 0, "line 2: 3 fields, at least 4 needed"},
      {std::string(kHead) + "1 2 3 4\n", 0, "line 2: 1 field, at least 4 needed"},
      {std::string("#CRS: x\r\n\r\n") + kHead + "\n1,2,3,-4\n1,12a,3,-4,1,0,0,0\n", 1,
       "line 6: mapY is not a number: \"12a\""},
      {std::string(kHead) + ",2,3,4\n", 0, "line 2: mapX is not a number: \"\""},
      {std::string(kHead) + "1,2,3.5.1,4\n", 0, "line 2: sourceX is not a number: \"3.5.1\""},
      {std::string(kHead) + "1,2,3,nan\n", 0, "line 2: sourceY is not a number: \"nan\""},
      {std::string(kHead) + "1,1e400,3,4\n", 0, "line 2: mapY is out of range: \"1e400\""},
      {std::string(kHead) + "1,2,3,4," + std::string(60, '9') + "x\n", 0,
       "line 2: enable is neither 1 nor 0: \"" + std::string(40, '9') + "...\""},
      {std::string(kHead) + "1,2,3,4,2,0,0,0\n", 0, "line 2: enable is neither 1 nor 0: \"2\""},
      {std::string(kHead) + "1,2,3,4,true\n", 0, "line 2: enable is neither 1 nor 0: \"true\""},
      {std::string(kHead) + "1,2,3,4,,0,0,0\n", 0, "line 2: enable is neither 1 nor 0: \"\""},
      // A second coordinate system line is no point.
      {std::string("#CRS: a\n#CRS: b\n") + "1,2,3,4\n#CRS: c\n", 1, "line 4: 1 field, at least 4 needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = File("bad.points");
    WriteText(path, c.text);
    const Read read = ReadPoints(path);
    // Points delivered before the bad line are not taken back; whoever uses the source must look
    // at the failure before relying on them.
    EXPECT_EQ(read.points.size(), c.pointsBefore);
    EXPECT_EQ(read.failure.kind, ConvertFailure::kInputUnreadable);
    EXPECT_EQ(read.failure.status, "Cannot read the QGIS points file " + path + ": " + c.why);
    EXPECT_EQ(read.failure.file, path);
  }
}

TEST_F(QgisPointsTest, EmptyAndMissingFilesFailAtOpen) {
  const std::string empty = File("empty.points");
  WriteText(empty, "");
  Read read = ReadPoints(empty);
  // A file of 0 bytes fails already at open, unlike one with only line ends or a byte order mark,
  // which opens and gives no points.
  EXPECT_FALSE(read.opened);
  EXPECT_EQ(read.failure.kind, ConvertFailure::kInputUnreadable);
  EXPECT_EQ(read.failure.status,
            "Cannot read the QGIS points file " + empty + ": it is empty");

  const std::string missing = File("missing.points");
  read = ReadPoints(missing);
  EXPECT_FALSE(read.opened);
  // A missing file has its own kind, so callers can tell it from a file that exists but cannot be
  // read.
  EXPECT_EQ(read.failure.kind, ConvertFailure::kInputMissing);
  EXPECT_EQ(read.failure.file, missing);
}

// The source does not fail for a file without points; the conversion says it holds none.
TEST_F(QgisPointsTest, AHeaderAloneGivesNoPoints) {
  // The last three texts have no header line at all, and that is no failure either. The byte order
  // mark alone is 3 bytes long, so the file does not count as empty.
  for (const std::string& text : std::vector<std::string>{
           "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n",
           "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n\n\r\n",
           std::string("#CRS: ") + kWkt + "\nmapX,mapY,sourceX,sourceY,enable,dX,dY,residual",
           std::string("#CRS: ") + kWkt + "\n", "\n\n", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(text);
    const std::string path = File("header.points");
    WriteText(path, text);
    const Read read = ReadPoints(path);
    EXPECT_TRUE(read.opened);
    EXPECT_EQ(read.failure.kind, ConvertFailure::kNone) << read.failure.status;
    EXPECT_TRUE(read.points.empty());
    EXPECT_EQ(read.coordinateSystem, text.starts_with("#CRS") ? kWkt : "");
    EXPECT_TRUE(read.report.empty());
  }
}

// Byte 26 at the start of a line ends the text, as in every text file the program reads:
// nothing after it is read, also when the source is asked again.
TEST_F(QgisPointsTest, AnEndMarkEndsTheFile) {
  // In the third case "bad" would fail as a point's line, so passing shows that reading stopped at
  // the mark. In the fourth the byte also ends a point's line, and that point still counts. Its
  // literal is split because a hex escape takes every hex digit after it: \x1a5 would be read as
  // one character.
  struct Case {
    std::string text;
    std::size_t points;
  } cases[] = {
      {"#CRS: PROJCS[\"a\"]\n\x1a\nmapX,mapY,sourceX,sourceY\n1,2,3,4\n", 0},
      {"mapX,mapY,sourceX,sourceY\n\x1a\n1,2,3,4\n", 0},
      {"mapX,mapY,sourceX,sourceY\n1,2,3,4\n\x1a\nbad\n5,6,7,8\n", 1},
      {"mapX,mapY,sourceX,sourceY\n1,2,3,4\x1a\n\x1a" "5,6,7,8\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = File("end.points");
    WriteText(path, c.text);
    const Read read = ReadPoints(path);  // asks once more after the end
    EXPECT_EQ(read.failure.kind, ConvertFailure::kNone) << read.failure.status;
    EXPECT_EQ(read.points.size(), c.points);
  }
}

// What the reader passes over is reported, for --strict to refuse: fields past the 8th with
// text in them, and a point's line in the header's place (a file written without the header,
// whose first point QGIS would skip).
TEST_F(QgisPointsTest, WhatIsPassedOverIsReported) {
  const std::string path = File("extra.points");
  WriteText(path,
            "1,2,3,-4,1,0,0,0\n"
            "5,6,7,-8,1,0,0,0,extra\n"
            "9,10,11,-12,1,0,0,0,,\t\n"  // empty fields past the 8th hold nothing
            "13\t14\t15\t-16\t0\t0\t0\t0\t0\n"
            "17,18,19,-20,1,0,0,0,a,b\n");
  const Read read = ReadPoints(path);
  EXPECT_EQ(read.failure.kind, ConvertFailure::kNone) << read.failure.status;
  // Fatal, because the checks below index into the list.
  ASSERT_EQ(read.points.size(), 4u);
  EXPECT_EQ(read.points[0], (OwnedPoint{"1", true, 7, 8, 5, 6, 0}));
  EXPECT_EQ(read.points[2], (OwnedPoint{"3", false, 15, 16, 13, 14, 0}));
  EXPECT_EQ(
      Texts(read.report, true),
      (std::vector<std::string>{"a point's line taken for the header, as QGIS does, and skipped: 1 line (1)",
                                "fields past the 8th ignored: 3 lines (2, 4, 5)"}));
}

TEST_F(QgisPointsTest, WritesTheBytesQgisReads) {
  const std::string path = File("out.points");
  // The coordinate system has to stay on one line, or its rest would be read as the header. The
  // run of CR, LF and tab becomes one blank, and the line end at the close is dropped.
  const Written written = WritePoints(path, std::string("PROJCS[\"a\",\r\n\tGEOGCS[\"b\"]]\n"),
                                      {{"1", true, 10.5, 20.25, 512345.5, 5123456.75, 0},
                                       {"2", false, 0, -0.0, 0.1, -1e-7, 0},
                                       {"3", true, 1e16, 1234.5, -0.0, 123456789.123456789, 0}});
  EXPECT_TRUE(written.ok) << written.failure.status;
  EXPECT_TRUE(written.report.empty());
  // Turning the sign makes the second point's image line of -0 a plain 0, while the third point's
  // mapX keeps its -0. The numbers are the shortest text that reads back as the same double, so
  // 123456789.123456789 is written as 123456789.12345679. The three residual columns are written
  // as 0.
  EXPECT_EQ(ReadText(path),
            "#CRS: PROJCS[\"a\", GEOGCS[\"b\"]]\n"
            "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n"
            "512345.5,5123456.75,10.5,-20.25,1,0,0,0\n"
            "0.1,-1e-7,0,0,0,0,0,0\n"
            "-0,123456789.12345679,1e16,-1234.5,1,0,0,0\n");

  // Without a coordinate system, the header comes first.
  const std::string bare = File("bare.points");
  EXPECT_TRUE(WritePoints(bare, "", {{"1", true, 1, 2, 3, 4, 0}}).ok);
  EXPECT_EQ(ReadText(bare), "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n3,4,1,-2,1,0,0,0\n");
}

// What the file cannot hold is said, only when it happened, and --strict does not refuse it.
TEST_F(QgisPointsTest, WhatTheFileCannotHoldIsReported) {
  // A name counts as kept only if it is exactly the running number the reader would give: "01" and
  // the empty name are lost, as is "B" in second place. A Z of -0 counts as 0 and is not reported,
  // but NaN is. Losing both gives one combined item, not two.
  struct Case {
    std::string crs;
    std::vector<OwnedPoint> points;
    std::vector<std::string> report;
  } cases[] = {
      {kWkt, {{"1", true, 0, 0, 1, 2, 0}, {"2", true, 0, 0, 1, 2, -0.0}}, {}},
      {"", {}, {}},
      {"",
       {{"1", true, 0, 0, 1, 2, 0}, {"B", true, 0, 0, 1, 2, 0}},
       {"names not kept: a .points file holds none"}},
      {"", {{"01", true, 0, 0, 1, 2, 0}}, {"names not kept: a .points file holds none"}},
      {"", {{"", true, 0, 0, 1, 2, 0}}, {"names not kept: a .points file holds none"}},
      {"",
       {{"1", true, 0, 0, 1, 2, 0}, {"2", true, 0, 0, 1, 2, 3.5}},
       {"Z not kept: a .points file holds none"}},
      {"",
       {{"1", true, 0, 0, 1, 2, std::numeric_limits<double>::quiet_NaN()}},
       {"Z not kept: a .points file holds none"}},
      {"", {{"A", true, 0, 0, 1, 2, 1}}, {"names and Z not kept: a .points file holds neither"}},
      {"EPSG:4326",
       {{"A", true, 0, 0, 1, 2, 1}},
       {"coordinate system not kept: a .points file states it only as WKT, not as \"EPSG:4326\"",
        "names and Z not kept: a .points file holds neither"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crs + " " + std::to_string(c.points.size()));
    const std::string path = File("out.points");
    const Written written = WritePoints(path, c.crs, c.points);
    EXPECT_TRUE(written.ok) << written.failure.status;
    EXPECT_EQ(Texts(written.report, false), c.report);
    // Both sides are true or false together: the line is there for the WKT and absent for the
    // empty text and for "EPSG:4326", which is reported instead of written.
    EXPECT_EQ(ReadText(path).starts_with("#CRS: "), c.crs == kWkt);
  }
}

// A value that is not finite has no text QGIS reads: the sink fails naming the point, and no
// file appears.
TEST_F(QgisPointsTest, NonFiniteValuesFailTheOutput) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // The message gives the point's position, counted from 1, and then its name, so "P7" is point 2.
  // The value is named by the program's field, imageX, not by the column sourceX.
  struct Case {
    OwnedPoint bad;
    std::string why;
  } cases[] = {
      {{"P7", true, 0, 0, kNaN, 0, 0}, "point 2 (\"P7\"): mapX is nan"},
      {{"P7", true, 0, 0, 0, -kInf, 0}, "point 2 (\"P7\"): mapY is -inf"},
      {{"", true, kInf, 0, 0, 0, 0}, "point 2 (\"\"): imageX is inf"},
      {{"2", true, 0, kNaN, 0, 0, 0}, "point 2 (\"2\"): imageY is nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = File("nonfinite.points");
    // A good point goes first, so the failure comes after the sink has already accepted one, and
    // even then nothing may remain at the path.
    const Written written = WritePoints(path, "", {{"1", true, 1, 2, 3, 4, 0}, c.bad});
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.failure.kind, ConvertFailure::kOutput);
    EXPECT_EQ(written.failure.status, "Cannot write the output file " + path + ": " + c.why +
                                          ", a .points file holds only finite numbers");
    EXPECT_EQ(written.failure.file, path);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST_F(QgisPointsTest, AnOutputThatCannotBeCreatedFails) {
  // The folder is never made, so the sink is expected to fail and not to create it.
  const std::string path = File("no such folder/out.points");
  const Written written = WritePoints(path, "", {{"1", true, 1, 2, 3, 4, 0}});
  EXPECT_FALSE(written.ok);
  EXPECT_EQ(written.failure.kind, ConvertFailure::kOutput);
  // Only the start of the message is compared; its ending is left open.
  EXPECT_TRUE(written.failure.status.starts_with("Cannot write the output file " + path))
      << written.failure.status;
  EXPECT_EQ(written.failure.file, path);
}

// Written and read back: every value the file holds comes back bit for bit; names come back as
// the running numbers and Z as 0, as reported. An image line of -0 is written as row 0 and
// reads back as 0.
TEST_F(QgisPointsTest, RoundTripKeepsEveryValueTheFileHolds) {
  // Each value serves once as v and once as w below, so it passes through all four columns, with
  // its sign turned in mapX.
  const std::vector<double> values = {
      0.1,   1e-7,  123456789.123456789, -0.0, 5e-324, 0.0, -2.2250738585072014e-308,  // zeros, subnormals
      1e300, -1e16, 4503599627370497.0,  1.7976931348623157e308, 1.0 / 3};
  std::vector<OwnedPoint> points;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    // The shift by 5 pairs different values in one point. For i = 0 that is 0.1 with 0.0, which
    // gives a mapX of -0; for i = 10 the index wraps to 3 and the image line is -0.
    const double w = values[(i + 5) % values.size()];
    // No name is a running number and no Z is 0, so both losses must show up in the report.
    points.push_back({"p" + std::to_string(i), i % 3 != 1, v, w, -w, v, 100.0 + static_cast<double>(i)});
  }
  const std::string path = File("trip.points");
  const Written written = WritePoints(path, kWkt, points);
  ASSERT_TRUE(written.ok) << written.failure.status;
  EXPECT_EQ(Texts(written.report, false),
            (std::vector<std::string>{"names and Z not kept: a .points file holds neither"}));

  const Read read = ReadPoints(path);
  EXPECT_EQ(read.failure.kind, ConvertFailure::kNone) << read.failure.status;
  EXPECT_EQ(read.coordinateSystem, kWkt);
  EXPECT_TRUE(read.report.empty());
  ASSERT_EQ(read.points.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    OwnedPoint expected = points[i];
    expected.name = std::to_string(i + 1);
    expected.mapZ = 0;
    // The test is true for both zeros, so this only drops the sign of -0. The other columns get no
    // such allowance: a -0 in them is expected back as written.
    if (expected.imageY == 0) expected.imageY = 0.0;
    EXPECT_EQ(read.points[i], expected);
  }
}

}  // namespace
}  // namespace lodrin
