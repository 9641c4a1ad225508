/*
 * Runs the OpenDroneMap GCP list reader and writer on files in a temporary directory. WriteAll
 * passes points through an OdmListSink and the tests compare the resulting text, while ReadAll
 * passes hand-made text through an OdmListSource and they compare points, coordinate system,
 * remarks and failures. Both helpers return ok, a failure with kind and status, and a report, so a
 * test settles ok before it trusts the points. The last two tests join the halves: one reads a
 * written list back with the source, the other has Python split it as an independent reader.
 */
#include "formats/OdmGcpList.h"

#include <gtest/gtest.h>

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

// An empty image means that no --image option was given, which works for a list on a single image
// and is refused for a list on several.
testing::Read ReadAll(const std::string& path, const std::string& image = {}) {
  OdmListSource source(path, image);
  return testing::ReadSource(source, {});
}

// image and crs stand for the command's options. info carries what the input itself states, and
// its coordinate system counts only where crs is empty.
testing::Written WriteAll(const std::string& path, const std::string& image, const std::string& crs,
                          const PointSetInfo& info, const std::vector<Point>& points) {
  OdmListSink sink(path, image, crs);
  return testing::WriteSink(sink, info, points);
}

class OdmGcpListTest : public testing::TempDirTest {};

TEST_F(OdmGcpListTest, WrittenWithTabsTheShortestNumbersAndOnlyEnabledPoints) {
  // A point is given as name, enabled, image x and y, then map x, y and z, whereas a line of the
  // list puts the three map values first. Swapped columns would therefore show at once in the
  // expected text.
  const std::vector<Point> points = {
      {"GCP 1", true, 10.5, 20.25, 512345.678, 5123456.789, 123.4},
      {"off", false, 1, 2, 3, 4, 5},
      {"", true, 0.1, -0.0, 1e-7, 1e16, 0},
      {"\tline\nbreak\r ", true, 1, 2, 3, 4, 5},
      {"end\x1a" "mark", true, 1, 2, 3, 4, 5},
  };
  const testing::Written written = WriteAll(File("list.txt"), "DJI_0001.JPG", "EPSG:32633", {}, points);
  ASSERT_TRUE(written.ok) << written.failure.status;
  // Numbers take their shortest form that reads back, so 1e16 stays in exponent form and -0.0
  // keeps its sign as "-0". The point without a name ends its line at the image, with no tab after
  // it.
  EXPECT_EQ(testing::ReadText(File("list.txt")),
            "EPSG:32633\n"
            "512345.678\t5123456.789\t123.4\t10.5\t20.25\tDJI_0001.JPG\tGCP 1\n"
            "1e-7\t1e16\t0\t0.1\t-0\tDJI_0001.JPG\n"
            "3\t4\t5\t1\t2\tDJI_0001.JPG\tline break\n"
            "3\t4\t5\t1\t2\tDJI_0001.JPG\tend mark\n");
  // The two changed names are the one with tab and line breaks and the one with \x1a. The empty
  // name is not counted as changed, and the disabled point has a remark of its own. The name is
  // quoted as it was before the change, with its control characters escaped.
  EXPECT_EQ(ReportText(written.report),
            "1 disabled point not written\n"
            "2 names changed (first: \"\\tline\\nbreak\\r \"): tabs and line breaks became blanks, and blanks at the "
            "ends went [strict]\n");
}

TEST_F(OdmGcpListTest, CoordinateSystemLineComesFromTheOptionTheInputOrItsEpsgCode) {
  // Two codes stand in this text: 4326 belongs to the nested geographic system and 32633 to the
  // projected system as a whole. The outer one must win. The "local" case below has only the
  // nested code and must fail, because taking 4326 would label projected metres as degrees.
  const std::string utm33Wkt =
      "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\",AUTHORITY[\"EPSG\",\"4326\"]],AUTHORITY[\"EPSG\",\"32633\"]]";
  // The cases follow the order of precedence: the option beats the input's system, an input
  // already in a form the list allows is taken as it is, and WKT is reduced to its EPSG code.
  // Blanks at the ends go and a line break inside becomes a blank, since the system must fit on
  // the first line.
  struct Case {
    const char* crs;
    std::string inputCrs;
    const char* line;     // the first line; none: Begin fails
    const char* failure;  // a part of the failure's status
  } cases[] = {
      {"EPSG:2056", utm33Wkt, "EPSG:2056", ""},
      {"  WGS84 UTM 33N ", "", "WGS84 UTM 33N", ""},
      {"+proj=utm +zone=33\n+datum=WGS84", "", "+proj=utm +zone=33 +datum=WGS84", ""},
      {"", "WGS84 UTM 7S", "WGS84 UTM 7S", ""},
      {"", "+proj=longlat +datum=WGS84", "+proj=longlat +datum=WGS84", ""},
      {"", utm33Wkt, "EPSG:32633", ""},
      {"", "", nullptr, "the input states no coordinate system: give --crs EPSG:<code>"},
      {"", "PROJCS[\"local\",GEOGCS[\"G\",AUTHORITY[\"EPSG\",\"4326\"]]]", nullptr, "names no EPSG code: give --crs"},
      {"", "urn:ogc:def:crs:EPSG::4326", nullptr, "in no form it states: give --crs"},
  };
  for (const Case& c : cases) {
    const testing::Written written = WriteAll(File("c.txt"), "a.jpg", c.crs, {c.inputCrs, -1}, {{"1", true, 1, 2, 3, 4, 5}});
    if (c.line != nullptr) {
      ASSERT_TRUE(written.ok) << written.failure.status;
      EXPECT_EQ(testing::ReadText(File("c.txt")), std::string(c.line) + "\n3\t4\t5\t1\t2\ta.jpg\t1\n") << c.crs;
    } else {
      EXPECT_FALSE(written.ok);
      EXPECT_EQ(written.failure.kind, ConvertFailure::kRefused);
      EXPECT_NE(written.failure.status.find(c.failure), std::string::npos) << written.failure.status;
    }
  }
}

TEST_F(OdmGcpListTest, OptionsAreCheckedBeforeTheInputIsRead) {
  // The image name is a field ended by white space: "my photo.jpg" would come back as the image
  // "my" with "photo.jpg" at the start of the point's name. The no-break and ideographic spaces
  // count too, because Python's str.split() splits at them. Literals are broken after a hex escape
  // because \x takes all hex digits that follow, so "\x1fb" would be one escape.
  struct Case {
    const char* image;
    const char* crs;
    const char* failure;
  } cases[] = {
      {"", "EPSG:4326", "give --image NAME"},
      {"my photo.jpg", "EPSG:4326", "holds a blank"},
      {"a\tb.jpg", "EPSG:4326", "holds a blank"},
      {"a\nb.jpg", "EPSG:4326", "holds a blank"},
      {"a\x1f" "b.jpg", "EPSG:4326", "holds a blank"},
      {"a\x1a" "b.jpg", "EPSG:4326", "holds a blank, a tab, a line break or another control character"},
      {"no\xC2\xA0" "break.jpg", "EPSG:4326", "holds a blank"},
      {"ideographic\xE3\x80\x80space.jpg", "EPSG:4326", "holds a blank"},
      {"a.jpg", "EPSG:", "is stated as EPSG:<code>, a PROJ string or \"WGS84 UTM <zone><N|S>\", not \"EPSG:\""},
      {"a.jpg", "WGS84 UTM 61N", "not \"WGS84 UTM 61N\""},
  };
  for (const Case& c : cases) {
    OdmListSink sink(File("o.txt"), c.image, c.crs);
    // Only Prepare is called and no point or input system has been handed over, so a refusal here
    // can come from the options alone.
    EXPECT_FALSE(sink.Prepare()) << c.image;
    EXPECT_EQ(sink.Failure().kind, ConvertFailure::kRefused);
    EXPECT_NE(sink.Failure().status.find(c.failure), std::string::npos) << sink.Failure().status;
  }
  // Names a reader splitting at white space keeps whole.
  for (const char* image : {"DJI_0001.JPG", "Ümlaut-東京.jpg", "a,b;c.tif"}) {
    OdmListSink sink(File("o.txt"), image, "EPSG:4326");
    EXPECT_TRUE(sink.Prepare()) << image;
  }
}

TEST_F(OdmGcpListTest, ValuesThatAreNoNumbersAreNotWritten) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The failure names the point and the column as the list calls it, geo_z for the map height and
  // im_x for the image column, so the value can be found in the input.
  const testing::Written z = WriteAll(File("n.txt"), "a.jpg", "EPSG:4326", {}, {{"P7", true, 1, 2, 3, 4, nan}});
  EXPECT_FALSE(z.ok);
  EXPECT_EQ(z.failure.kind, ConvertFailure::kOutput);
  EXPECT_NE(z.failure.status.find("the point \"P7\" has no number as geo_z (nan)"), std::string::npos)
      << z.failure.status;
  const testing::Written pixel = WriteAll(File("n.txt"), "a.jpg", "EPSG:4326", {}, {{"Q", true, -inf, 2, 3, 4, 5}});
  EXPECT_NE(pixel.failure.status.find("\"Q\" has no number as im_x (-inf)"), std::string::npos) << pixel.failure.status;
  // Checked after both failed writes: a list broken off at a bad value must not remain under the
  // target name.
  EXPECT_FALSE(std::filesystem::exists(File("n.txt")));
}

TEST_F(OdmGcpListTest, ReadsTabsOrBlanksNamesAndNanElevations) {
  testing::WriteText(File("r.txt"),
                     "\xEF\xBB\xBFWGS84 UTM 32N \n"
                     "# a comment\n"
                     "\n"
                     "544256.7 5320819.3 343.2   1023.5\t2005 IMG_1.JPG gcp one  \n"
                     "  \t\n"
                     "544250\t5320810\tNaN\t10\t20\tIMG_1.JPG\n"
                     "1,5 2 nan 3 4 IMG_1.JPG\t\tlast\n");
  const testing::Read read = ReadAll(File("r.txt"));
  ASSERT_TRUE(read.ok) << read.failure.status;
  EXPECT_EQ(read.coordinateSystem, "WGS84 UTM 32N");
  ASSERT_EQ(read.points.size(), 3U);
  const Point& a = read.points[0];
  EXPECT_EQ(a.name, "gcp one");
  EXPECT_TRUE(a.enabled);
  EXPECT_EQ(a.mapX, 544256.7);
  EXPECT_EQ(a.mapY, 5320819.3);
  EXPECT_EQ(a.mapZ, 343.2);
  EXPECT_EQ(a.imageX, 1023.5);
  EXPECT_EQ(a.imageY, 2005);
  EXPECT_EQ(read.points[1].name, "2");  // no name: the running number
  EXPECT_EQ(read.points[1].mapZ, 0);
  EXPECT_EQ(read.points[2].name, "last");
  EXPECT_EQ(read.points[2].mapX, 1.5);
  EXPECT_EQ(ReportText(read.report), "NaN elevations read as 0: 2 lines (6, 7) [strict]\n");
}

// A remark lists the first five lines it concerns and counts the rest.
TEST_F(OdmGcpListTest, RemarkListsTheFirstFiveLines) {
  std::string text = "EPSG:32633\n";
  for (int i = 0; i < 7; ++i) text += "544256 5320819 nan 10 20 a.jpg\n";
  testing::WriteText(File("seven.txt"), text);
  const testing::Read read = ReadAll(File("seven.txt"));
  ASSERT_TRUE(read.ok) << read.failure.status;
  EXPECT_EQ(read.points.size(), 7U);
  EXPECT_EQ(ReportText(read.report), "NaN elevations read as 0: 7 lines (2, 3, 4, 5, 6, ...) [strict]\n");
}

TEST_F(OdmGcpListTest, FailuresNameTheLineAndWhatWasWrong) {
  // Only geo_z may be NaN; the same word as geo_x is an error. "1e999" has the form of a number
  // but exceeds a double, so it gets its own message. In the last case 59 letters and a two-byte
  // character make 61 bytes: the cut at 60 would halve that character, so it is dropped whole and
  // 59 letters remain.
  struct Case {
    std::string text;
    std::string status;
  } cases[] = {
      {"32633\n1 2 3 4 5 a.jpg\n",
       "line 1: the first line must state the coordinate system as EPSG:<code>, a PROJ string or \"WGS84 UTM "
       "<zone><N|S>\", not \"32633\""},
      {"\n", "line 1: the first line must state the coordinate system as"},
      {"\xEF\xBB\xBF", "line 1: the first line must state the coordinate system as EPSG:<code>, a PROJ string or "
                       "\"WGS84 UTM <zone><N|S>\"; the file holds no line"},
      {"EPSG:4326\n1 2 3 4 5 a.jpg\n1 2 3 4 5\n",
       "line 3: 5 fields, at least 6 needed (geo_x geo_y geo_z im_x im_y image_name)"},
      {"EPSG:4326\n\n# c\n1\n", "line 4: 1 field, at least 6 needed"},
      {"EPSG:4326\n1 2 3 4 5 a.jpg\n1 2 3 4 5x a.jpg\n", "line 3: im_y is not a number: \"5x\""},
      {"EPSG:4326\nnan 2 3 4 5 a.jpg\n", "line 2: geo_x is not a number: \"nan\""},
      {"EPSG:4326\n1 2 - 4 5 a.jpg\n", "line 2: geo_z is not a number: \"-\""},
      {"EPSG:4326\n1 2 3 4 1e999 a.jpg\n", "line 2: im_y is out of range: \"1e999\""},
      // A long field is cut after 60 bytes, at the start of the character the cut falls in.
      {"EPSG:4326\n1 2 3 4 " + std::string(61, 'a') + " a.jpg\n",
       "line 2: im_y is not a number: \"" + std::string(60, 'a') + "...\""},
      {"EPSG:4326\n1 2 3 4 " + std::string(59, 'a') + "\xC3\xA9 a.jpg\n",
       "line 2: im_y is not a number: \"" + std::string(59, 'a') + "...\""},
  };
  for (const Case& c : cases) {
    testing::WriteText(File("bad.txt"), c.text);
    const testing::Read read = ReadAll(File("bad.txt"));
    EXPECT_FALSE(read.ok) << c.text;
    EXPECT_EQ(read.failure.kind, ConvertFailure::kInputUnreadable) << c.text;
    const std::string start = "Cannot read the OpenDroneMap GCP list " + File("bad.txt") + ": " + c.status;
    // rfind from position 0 tests for a prefix, which lets a case give just the beginning of the
    // message.
    EXPECT_EQ(read.failure.status.rfind(start, 0), 0U)
        << read.failure.status;
  }
  const testing::Read missing = ReadAll(File("none.txt"));
  EXPECT_EQ(missing.failure.kind, ConvertFailure::kInputMissing);
}

TEST_F(OdmGcpListTest, ListOfSeveralImagesIsReadForTheOneChosen) {
  std::string text = "EPSG:32633\n";
  // Eight points on seven images, as c.jpg appears twice. The order is deliberately not
  // alphabetical, so that a sorted listing would fail the test.
  const char* images[] = {"c.jpg", "a.jpg", "c.jpg", "b.jpg", "f.jpg", "e.jpg", "d.jpg", "g.jpg"};
  // Point i has the image x 10 * i and the name "G" plus i, so the two points on c.jpg must be G0
  // and G2, the latter with x 20.
  for (int i = 0; i < 8; ++i)
    text += std::to_string(i) + " 0 0 " + std::to_string(i * 10) + " 0 " + images[i] + " G" + std::to_string(i) + "\n";
  testing::WriteText(File("many.txt"), text);

  const testing::Read all = ReadAll(File("many.txt"));
  EXPECT_FALSE(all.ok);
  EXPECT_EQ(all.failure.kind, ConvertFailure::kRefused);
  EXPECT_EQ(all.failure.status,
            "Cannot read the OpenDroneMap GCP list " + File("many.txt") +
                ": it holds points on 7 images; give --image NAME to choose the one whose points are read: c.jpg, "
                "a.jpg, b.jpg, f.jpg, e.jpg, ... (in the order they first appear)");

  const testing::Read c = ReadAll(File("many.txt"), "c.jpg");
  ASSERT_TRUE(c.ok) << c.failure.status;
  ASSERT_EQ(c.points.size(), 2U);
  EXPECT_EQ(c.points[0].name, "G0");
  EXPECT_EQ(c.points[1].name, "G2");
  EXPECT_EQ(c.points[1].imageX, 20);

  // Image names are compared with their case: "C.jpg" does not select the points on c.jpg.
  const testing::Read other = ReadAll(File("many.txt"), "C.jpg");
  EXPECT_EQ(other.failure.kind, ConvertFailure::kRefused);
  EXPECT_NE(other.failure.status.find("holds no point on the image \"C.jpg\"; its images: c.jpg, a.jpg"),
            std::string::npos)
      << other.failure.status;

  // One image: read without the option, and with it when it names that image.
  testing::WriteText(File("one.txt"), "EPSG:32633\n1 2 3 4 5 x.jpg\n6 7 8 9 10 x.jpg P\n");
  for (const char* image : {"", "x.jpg"}) {
    const testing::Read one = ReadAll(File("one.txt"), image);
    ASSERT_TRUE(one.ok) << one.failure.status;
    ASSERT_EQ(one.points.size(), 2U);
    EXPECT_EQ(one.points[0].name, "1");
    EXPECT_EQ(one.points[1].name, "P");
  }
  EXPECT_NE(ReadAll(File("one.txt"), "y.jpg").failure.status.find("no point on the image \"y.jpg\"; its images: x.jpg"),
            std::string::npos);

  // A damaged line of another image fails the list too.
  testing::WriteText(File("damaged.txt"), "EPSG:32633\n1 2 3 4 5 x.jpg\n1 2 3 4 five y.jpg\n");
  // The bad field is on y.jpg while x.jpg is chosen, so lines must be checked before they are
  // filtered by image.
  EXPECT_NE(ReadAll(File("damaged.txt"), "x.jpg").failure.status.find("line 3: im_y is not a number"),
            std::string::npos);
}

// Values at the edges of a double: the smallest subnormal and normal numbers, the largest
// magnitude, negative zeros, and 0.30000000000000004, which needs 17 digits. All points are
// enabled and no name is empty or holds a tab or line break, so a round trip has nothing to remark
// on.
std::vector<Point> RoundTripPoints() {
  return {
      {"P 1", true, 0.1, 1e-7, 123456789.123456789, -0.0, 5e-324},
      {"Ωμέγα #2", true, -0.0, 1e300, -1.7976931348623157e308, 2.2250738585072014e-308, 0.30000000000000004},
      {"3", true, 4503599627370497, -1e-5, 9007199254740993.0, 1e16, -123.456},
  };
}

TEST_F(OdmGcpListTest, RoundTripKeepsEveryValueExactly) {
  const std::vector<Point> points = RoundTripPoints();
  const testing::Written written = WriteAll(File("rt.txt"), "IMG.JPG", "EPSG:32633", {}, points);
  ASSERT_TRUE(written.ok) << written.failure.status;
  EXPECT_TRUE(written.report.empty());
  const testing::Read read = ReadAll(File("rt.txt"));
  ASSERT_TRUE(read.ok) << read.failure.status;
  EXPECT_EQ(read.coordinateSystem, "EPSG:32633");
  ASSERT_EQ(read.points.size(), points.size());
  EXPECT_TRUE(SamePoints(read.points, points));  // names, enabled as they all are, and values bit for bit
  EXPECT_TRUE(read.report.empty());
}

#ifndef _WIN32
// OpenDroneMap splits each line with Python's str.split(): the six fields and the name come out
// as written, every number reads back to its bits with float().
TEST_F(OdmGcpListTest, PythonSplitsTheLinesAsWritten) {
  if (Capture("/usr/bin/python3 -c 'print(1)'") != "1\n") GTEST_SKIP() << "python3 not installed";
  std::vector<Point> points = RoundTripPoints();
  // The writer turns this tab into a blank, and split() then merges the two blanks, so the name
  // can only be compared word by word.
  points.push_back({"name with  two blanks\tand a tab", true, 1, 2, 3, 4, 5});
  ASSERT_TRUE(WriteAll(File("py.txt"), "Ümlaut_東京.JPG", "WGS84 UTM 33N", {}, points).ok);
  // Each number is printed as the big-endian hex of its 64 bits, so a difference in the last bit
  // or in the sign of zero shows. The empty piece after the final line break is skipped.
  testing::WriteText(File("split.py"),
                     "import struct, sys\n"
                     "lines = open(sys.argv[1], encoding='utf-8').read().split('\\n')\n"
                     "print(lines[0])\n"
                     "for line in lines[1:]:\n"
                     "    if not line: continue\n"
                     "    f = line.split()\n"
                     "    numbers = ' '.join(struct.pack('>d', float(v)).hex() for v in f[:5])\n"
                     "    print(numbers, f[5], ' '.join(f[6:]), sep='|')\n");
  std::string expected = "WGS84 UTM 33N\n";
  for (const Point& p : points) {
    // Map values come before image values here, in the column order of the list. The blank after
    // the fifth number is then overwritten by the script's separator.
    for (double v : {p.mapX, p.mapY, p.mapZ, p.imageX, p.imageY}) expected += BitsHex(v) + " ";
    expected.back() = '|';
    expected += "Ümlaut_東京.JPG|";
    std::string words;
    // Rebuilds what ' '.join(split()) gives: the name is cut at blanks and tabs, and the empty
    // word between two adjacent ones is dropped. The last word has no separator after it and
    // leaves through the break.
    for (std::size_t i = 0; i < p.name.size();) {
      const std::size_t end = p.name.find_first_of(" \t", i);
      const std::string word = p.name.substr(i, end == std::string::npos ? std::string::npos : end - i);
      if (!word.empty()) words += (words.empty() ? "" : " ") + word;
      if (end == std::string::npos) break;
      i = end + 1;
    }
    expected += words + "\n";
  }
  EXPECT_EQ(Capture("/usr/bin/python3 " + File("split.py") + " " + File("py.txt")), expected);
}
#endif

}  // namespace
}  // namespace lodrin
