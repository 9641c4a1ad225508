#include "formats/CsvPoints.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tests/common/point_stream_support.h"
#include "tests/common/temp_dir.h"
#include "tests/dbase/run_command.h"

namespace lodrin {
namespace {

using Point = testing::OwnedPoint;
using testing::BitsHex;
using testing::Capture;
using testing::ReportText;
using testing::SamePoints;

testing::Read ReadAll(const std::string& path) {
  CsvPointsSource source(path);
  return testing::ReadSource(source, {});
}

testing::Written WriteAll(const std::string& path, const std::vector<Point>& points) {
  CsvPointsSink sink(path);
  const testing::Written written = testing::WriteSink(sink, {"EPSG:4326", -1}, points);
  // A CSV file holds every field, and every name but for its CR bytes.
  const bool cr = std::any_of(points.begin(), points.end(), [](const Point& p) { return p.name.find('\r') != std::string::npos; });
  EXPECT_EQ(written.report.empty(), !cr) << ReportText(written.report);
  return written;
}

// name|used|imageX|imageY|x|y|z per point, numbers as the shortest text.
std::string Table(const std::vector<Point>& points) {
  std::string text;
  for (const Point& p : points) {
    text += p.name + "|" + (p.enabled ? "1" : "0");
    for (double v : {p.imageX, p.imageY, p.mapX, p.mapY, p.mapZ}) {
      char number[32];
      std::snprintf(number, sizeof number, "%.17g", v);
      text += std::string("|") + number;
    }
    text += "\n";
  }
  return text;
}

class CsvPointsTest : public testing::TempDirTest {};

TEST_F(CsvPointsTest, WrittenWithItsHeaderQuotedNamesAndCrLf) {
  const std::vector<Point> points = {
      {"A1", true, 10.5, 20.25, 512345.678, 5123456.789, 123.4},
      {"with, comma", false, 0.1, -0.0, 1e-7, 1e16, 0},
      {"say \"hi\"", true, 1, 2, 3, 4, 5},
      {"two\nlines\r\nthree", true, 1, 2, 3, 4, 5},
      {"", true, 1, 2, 3, 4, 5},
      {"semi;colon 'single'", true, 1, 2, 3, 4, 5},
      {"end\x1a" "mark", true, 1, 2, 3, 4, 5},
  };
  const testing::Written written = WriteAll(File("w.csv"), points);
  ASSERT_TRUE(written.ok) << written.failure.status;
  EXPECT_EQ(testing::ReadText(File("w.csv")),
            "name,used,image_x,image_y,x,y,z\r\n"
            "A1,1,10.5,20.25,512345.678,5123456.789,123.4\r\n"
            "\"with, comma\",0,0.1,-0,1e-7,1e16,0\r\n"
            "\"say \"\"hi\"\"\",1,1,2,3,4,5\r\n"
            "\"two\nlines\nthree\",1,1,2,3,4,5\r\n"
            ",1,1,2,3,4,5\r\n"
            "semi;colon 'single',1,1,2,3,4,5\r\n"
            "\"end\x1a" "mark\",1,1,2,3,4,5\r\n");
}

TEST_F(CsvPointsTest, ValuesThatAreNoNumbersAreNotWritten) {
  const testing::Written written =
      WriteAll(File("n.csv"), {{"P7", true, 1, std::numeric_limits<double>::infinity(), 3, 4, 5}});
  EXPECT_FALSE(written.ok);
  EXPECT_EQ(written.failure.kind, ConvertFailure::kOutput);
  EXPECT_NE(written.failure.status.find("the point \"P7\" has no number as image_y (inf)"), std::string::npos)
      << written.failure.status;
  EXPECT_FALSE(std::filesystem::exists(File("n.csv")));
}

TEST_F(CsvPointsTest, ColumnsAreFoundByTheirUsualNamesInAnyOrder) {
  struct Case {
    const char* text;
    const char* table;
  } cases[] = {
      // Our own header.
      {"name,used,image_x,image_y,x,y,z\r\nA,0,1,2,3,4,5\r\n", "A|0|1|2|3|4|5\n"},
      // Other names, other order, any letter case, quoted and padded headers.
      {"Easting,NORTHING,\"Label\", Elevation ,Pixel,Line,Enabled\n3,4,A,5,1,2,no\n", "A|0|1|2|3|4|5\n"},
      {"mapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n3,4,1,2,1,0,0,0\n", "1|1|1|2|3|4|0\n"},
      {"id;x;y;height\nP;3,5;4,25;1e3\n", "P|1|0|0|3.5|4.25|1000\n"},
      // GCP Editor Pro's export: a unit in parentheses is not part of a column's name.
      {"GCP Label,Northing,Easting,Elevation (ft)\nBM 12 (church),4,3,5\n", "BM 12 (church)|1|0|0|3|4|5\n"},
      {"gcp label,x (m),y ( m ),Height(ft)\nA,3,4,5\n", "A|1|0|0|3|4|5\n"},
      // x and y alone: the rest as a shape file's vertices.
      {"x,y\n1,2\n3,4\n", "1|1|0|0|1|2|0\n2|1|0|0|3|4|0\n"},
      // Flags in their spellings, an empty cell meaning used.
      {"x,y,used\n0,0,YES\n0,0,n\n0,0,True\n0,0,false\n0,0,Y\n0,0, 0 \n0,0,\n",
       "1|1|0|0|0|0|0\n2|0|0|0|0|0|0\n3|1|0|0|0|0|0\n4|0|0|0|0|0|0\n5|1|0|0|0|0|0\n6|0|0|0|0|0|0\n7|1|0|0|0|0|0\n"},
      // Empty optional numbers take 0; an empty name the running number; blank lines are skipped.
      {"\xEF\xBB\xBF\nname,x,y,z,pixel\n\n,1,2,,\n  \nB,3,4, ,\n", "1|1|0|0|1|2|0\nB|1|0|0|3|4|0\n"},
      // Quoted fields: separators, doubled quotes, line breaks (CR LF reads as LF).
      {"name,x,y\n\"a,b\",1,2\n\"say \"\"hi\"\"\",3,4\n\"two\r\nlines\n\nend\",5,6\n\"\",7,8\n",
       "a,b|1|0|0|1|2|0\nsay \"hi\"|1|0|0|3|4|0\ntwo\nlines\n\nend|1|0|0|5|6|0\n4|1|0|0|7|8|0\n"},
      // As Python's csv module: a quote inside an unquoted field is text, as is text after a
      // closing quote.
      {"name,x,y\nab\"c,1,2\n\"ab\"c,3,4\n", "ab\"c|1|0|0|1|2|0\nabc|1|0|0|3|4|0\n"},
      // Byte 26 ends a line as LF does: inside quotes it reads as a line break.
      {"name,x,y\n\"a\x1a" "b\",1,2\n", "a\nb|1|0|0|1|2|0\n"},
      // A header with ';' inside quotes and ',' outside uses ','.
      {"\"a;b\",x,y\n1,2,3\n", "1|1|0|0|2|3|0\n"},
      {"\"a,b\";x;y\n1;2;3\n", "1|1|0|0|2|3|0\n"},
  };
  for (const Case& c : cases) {
    testing::WriteText(File("in.csv"), c.text);
    const testing::Read read = ReadAll(File("in.csv"));
    ASSERT_TRUE(read.ok) << c.text << "\n" << read.failure.status;
    EXPECT_EQ(Table(read.points), c.table) << c.text;
  }
}

TEST_F(CsvPointsTest, WhatIsPassedOverIsReportedWithItsLines) {
  testing::WriteText(File("r.csv"),
                     "x,y,comment,,Z\n"
                     "1,2,first,,3\n"
                     "1,2,,,3,surplus\n"
                     "1,2,,,3,,\n"
                     "\"1\",2,,,3,\"more\nlines\"\n"
                     "1,2\n");
  const testing::Read read = ReadAll(File("r.csv"));
  ASSERT_TRUE(read.ok) << read.failure.status;
  EXPECT_EQ(read.points.size(), 5U);
  EXPECT_EQ(ReportText(read.report),
            "unknown columns ignored: \"comment\", (unnamed): 1 line (1) [strict]\n"
            "fields beyond the header ignored: 2 lines (3, 5) [strict]\n"
            "rows shorter than the header (defaults taken): 1 line (7)\n");
}

TEST_F(CsvPointsTest, FailuresNameTheLineAndTheColumn) {
  struct Case {
    std::string text;
    std::string status;
  } cases[] = {
      {"name,x\nA,1\n", "line 1: the header names no column for y (y, mapY or northing)"},
      {"\n\nname,z\n",
       "line 3: the header names no column for x (x, mapX or easting) and none for y (y, mapY or northing)"},
      {"x,y,Easting\n", "line 1: the columns \"x\" and \"Easting\" both give x"},
      {"x,y,name,X\n", "line 1: the columns \"x\" and \"X\" both give x"},
      {"name,z,x,y\nA,1,2,3\nB,1,2\n", "line 3: 3 fields, at least 4 needed for x and y"},
      {"name,x,y\nA,1,2\n\nB\n", "line 4: 1 field, at least 3 needed for x and y"},
      {"name,mapX,mapY\nA,1,2\nB,1,2a\n", "line 3: mapY is not a number: \"2a\""},
      {"x,y\n,2\n", "line 2: x is not a number: \"\""},
      {"x,y\nnan,2\n", "line 2: x is not a number: \"nan\""},
      {"x,y,Elevation\n1,2,1e400\n", "line 2: Elevation is out of range: \"1e400\""},
      {"x;y\n1.5;2,5\n1,2,3;3\n", "line 3: x is not a number: \"1,2,3\""},
      // A long cell is cut after 60 bytes, at the start of the character the cut falls in.
      {"x,y\n1," + std::string(61, 'a') + "\n", "line 2: y is not a number: \"" + std::string(60, 'a') + "...\""},
      {"x,y\n1," + std::string(59, 'a') + "\xC3\xA9\n", "line 2: y is not a number: \"" + std::string(59, 'a') + "...\""},
      {"x,y,Used\n1,2,1\n1,2,maybe\n", "line 3: Used is not 1 or 0, yes or no, true or false, y or n: \"maybe\""},
      {"name,x,y\nA,1,2\n\"B\n\n,1,2\n", "line 3: a quoted field is not closed before the end of the file"},
      {"\n \n", "it holds no header line"},
      {"\xEF\xBB\xBF", "it holds no header line"},
  };
  for (const Case& c : cases) {
    testing::WriteText(File("bad.csv"), c.text);
    const testing::Read read = ReadAll(File("bad.csv"));
    EXPECT_FALSE(read.ok) << c.text;
    EXPECT_EQ(read.failure.kind, ConvertFailure::kInputUnreadable) << c.text;
    EXPECT_EQ(read.failure.status, "Cannot read the CSV file " + File("bad.csv") + ": " + c.status);
  }
  EXPECT_EQ(ReadAll(File("none.csv")).failure.kind, ConvertFailure::kInputMissing);
}

std::vector<Point> RoundTripPoints() {
  return {
      {"P 1", true, 0.1, 1e-7, 123456789.123456789, -0.0, 5e-324},
      {"comma, \"quotes\" and\nline breaks", false, -0.0, 1e300, -1.7976931348623157e308, 2.2250738585072014e-308,
       0.30000000000000004},
      {"Ωμέγα;東京", true, 4503599627370497, -1e-5, 9007199254740993.0, 1e16, -123.456},
      {"\"", false, 1, 2, 3, 4, 5},
      {" padded ", true, 1, 2, 3, 4, 5},
  };
}

TEST_F(CsvPointsTest, RoundTripKeepsEveryValueExactly) {
  const std::vector<Point> points = RoundTripPoints();
  ASSERT_TRUE(WriteAll(File("rt.csv"), points).ok);
  const testing::Read read = ReadAll(File("rt.csv"));
  ASSERT_TRUE(read.ok) << read.failure.status;
  EXPECT_TRUE(read.report.empty());
  ASSERT_EQ(read.points.size(), points.size());
  EXPECT_TRUE(SamePoints(read.points, points));  // names, flags and values bit for bit
}

#ifndef _WIN32
// Python's csv module reads our file into the same fields: names with every byte but CR
// (which this program's readers drop, so the writer leaves it out), the flag, and numbers that
// float() reads back to their bits.
TEST_F(CsvPointsTest, PythonsCsvModuleReadsTheSameFields) {
  if (Capture("/usr/bin/python3 -c 'print(1)'") != "1\n") GTEST_SKIP() << "python3 not installed";
  std::vector<Point> points = RoundTripPoints();
  points.push_back({"cr\ralone and cr lf\r\n", true, 1, 2, 3, 4, 5});
  ASSERT_TRUE(WriteAll(File("py.csv"), points).ok);
  testing::WriteText(File("read.py"),
                     "import csv, struct, sys\n"
                     "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                     "    rows = list(csv.reader(f))\n"
                     "print(','.join(rows[0]))\n"
                     "for row in rows[1:]:\n"
                     "    numbers = ' '.join(struct.pack('>d', float(v)).hex() for v in row[2:])\n"
                     "    print(row[0].encode().hex(), row[1], numbers, sep='|')\n");
  std::string expected = "name,used,image_x,image_y,x,y,z\n";
  for (const Point& p : points) {
    for (unsigned char c : p.name) {
      if (c == '\r') continue;
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", c);
      expected += hex;
    }
    expected += std::string("|") + (p.enabled ? "1" : "0") + "|";
    for (double v : {p.imageX, p.imageY, p.mapX, p.mapY, p.mapZ}) expected += BitsHex(v) + " ";
    expected.back() = '\n';
  }
  EXPECT_EQ(Capture("/usr/bin/python3 " + File("read.py") + " " + File("py.csv")), expected);
}
#endif

}  // namespace
}  // namespace lodrin
