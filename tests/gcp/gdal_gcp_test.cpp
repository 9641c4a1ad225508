/*
 * Checks how control points and their coordinate system travel between point sets and GDAL: out
 * through a sink as an option file, and in through two sources, one for option files and one for
 * GCP lists in XML. Written files are compared byte for byte; what is read is compared as points,
 * coordinate system, joined report text or failure status. A further fixture runs GDAL's command
 * line tools and Python on the same files, so both sides must agree on the values, and it skips
 * its tests where the tools are missing. Each test works on files in the fixture's temporary
 * directory, and the tables of cases reuse one file name, so every case must write its file before
 * it reads or compares it.
 */
#include "formats/GdalGcp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/point_stream_support.h"
#include "tests/common/temp_dir.h"
#include "tests/dbase/run_command.h"
#include "text/CrsText.h"

namespace lodrin {
namespace {

using testing::RunCommand;

// The values that an option file cannot hold: the writer must refuse them in an enabled point and
// ignore them in a disabled one.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Point = testing::OwnedPoint;
using testing::Read;
using testing::SameBits;
using testing::SamePoints;

// Both switches of the request are on for every read in these tests, so points, coordinate system,
// report and failure can be checked from one Read.
Read ReadAll(PointSource& source) { return testing::ReadSource(source, ReadRequest{true, true}); }

// Flattens a report to one string, so that a single comparison covers the items' texts, their
// order and their strictness. The separator is put in only once there is text before it: an item
// "a" and a strict item "b" give "a; b [strict]", and an empty report gives "".
std::string Joined(const std::vector<ReportItem>& items) {
  std::string text;
  for (const ReportItem& item : items) text += (text.empty() ? "" : "; ") + item.text + (item.refusedWhenStrict ? " [strict]" : "");
  return text;
}

class GdalGcpTest : public testing::TempDirTest {
 protected:
  // Writes the points through the sink; the status of a failure, or "" and the report.
  std::string Write(const std::string& path, const std::vector<Point>& points, const std::string& crs,
                    std::vector<ReportItem>* report = nullptr) {
    // The sink gets the path before any point is seen, yet a refused point must leave no file
    // there; WriterFailsOnAValueItCannotHoldAndLeavesNoFile holds it to that.
    GdalOptionFileSink sink(path);
    PointSetInfo info;
    info.coordinateSystem = crs;
    const testing::Written written = testing::WriteSink(sink, info, points);
    // A failure returns before the report is touched. On success the items are appended, not
    // assigned, so a test that uses one vector for several writes has to clear it in between.
    if (!written.ok) return written.failure.status;
    if (report != nullptr) report->insert(report->end(), written.report.begin(), written.report.end());
    return "";
  }
  // The text goes to disk before the source is made. The name in.txt is fixed because the failure
  // statuses quote the path, and the expected texts are built from the same File("in.txt").
  Read ReadOptions(const std::string& text) {
    testing::WriteText(File("in.txt"), text);
    GdalOptionFileSource source(File("in.txt"));
    return ReadAll(source);
  }
  // Same order and same reason for the fixed name as in ReadOptions, with the XML source.
  Read ReadXml(const std::string& text) {
    testing::WriteText(File("in.vrt"), text);
    GdalXmlSource source(File("in.vrt"));
    return ReadAll(source);
  }
};

// Held on one line without breaks: the writer folds a run of line breaks and tabs into one blank,
// so a WKT with breaks would not come back equal in the round trip.
constexpr const char* kUtm33Wkt =
    "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"central_meridian\",15],UNIT[\"metre\",1],"
    "AUTHORITY[\"EPSG\",\"32633\"]]";

// ---------------------------------------------------------------------------------------------
// Written

TEST_F(GdalGcpTest, WriterGivesTheCoordinateSystemFirstAndOneLinePerEnabledPoint) {
  // Point 2 is disabled, so the written points 1, 3 and 4 get the running numbers 1, 2 and 3 and
  // their names no longer match. Point 3 separates two rules for negative zero: as a pixel it
  // stays "-0", as a Z it becomes "0".
  const std::vector<Point> points = {
      {"1", true, 10, 20.5, 512345.678, 5412345.25, 0},
      {"2", false, 1, 2, 3, 4, 5},
      {"3", true, -0.0, 1e-7, -123456789.123456789, 5e-324, -0.0},  // a negative zero Z is written 0
      {"4", true, 0.1, 1e16, 1.5e300, -2, 100},
  };
  std::vector<ReportItem> report;
  ASSERT_EQ(Write(File("a.gcps.txt"), points, "WGS84 UTM 33N", &report), "");
  // Comparing bytes also fixes the spelling of numbers: each is given the few digits that still
  // read back as the same double. So 123456789.123456789 becomes 123456789.12345679, and the
  // exponents carry neither a plus sign nor padding, as in 1e16 and 1e-7. The coordinate system's
  // name comes out as its EPSG code.
  EXPECT_EQ(testing::ReadText(File("a.gcps.txt")),
            "-a_srs \"EPSG:32633\"\n"
            "-gcp 10 20.5 512345.678 5412345.25 0\n"
            "-gcp -0 1e-7 -123456789.12345679 5e-324 0\n"
            "-gcp 0.1 1e16 1.5e300 -2 100\n");
  // Names 1, 3, 4 for the running numbers 1, 2, 3 of the written points.
  EXPECT_EQ(Joined(report), "names not kept: a GDAL option file holds none; 1 disabled point not written");
}

TEST_F(GdalGcpTest, WriterQuotesTheCoordinateSystemAsGdalReadsIt) {
  // A text of blanks and line breaks counts as no coordinate system, so no -a_srs line appears at
  // all. In the WKT case the three bytes CR, LF and tab become one blank, each quote gets a
  // backslash before it, and the single backslash in a\b is doubled.
  const struct Case {
    std::string crs;
    std::string line;  // "" for none
  } cases[] = {
      {"", ""},
      {" \r\n", ""},
      {"EPSG:4326", "-a_srs \"EPSG:4326\"\n"},
      {"+proj=utm +zone=33 +datum=WGS84", "-a_srs \"+proj=utm +zone=33 +datum=WGS84\"\n"},
      // WKT on one line, its quotes and backslashes escaped.
      {"GEOGCS[\"a\\b\",\r\n\tDATUM[\"D\"]]", "-a_srs \"GEOGCS[\\\"a\\\\b\\\", DATUM[\\\"D\\\"]]\"\n"},
  };
  for (const Case& c : cases) {
    // Every case writes q.txt again, so the sink must replace an existing file: leftovers of the
    // previous case would break the comparison of the whole text.
    ASSERT_EQ(Write(File("q.txt"), {{"1", true, 1, 2, 3, 4, 5}}, c.crs), "");
    EXPECT_EQ(testing::ReadText(File("q.txt")), c.line + "-gcp 1 2 3 4 5\n") << c.crs;
  }
}

TEST_F(GdalGcpTest, WriterReportsOnlyWhatWasLost) {
  std::vector<ReportItem> report;
  // Nothing is lost here: the names equal the running numbers 1 and 2, no point is disabled and
  // there is no coordinate system, so the report must be empty.
  ASSERT_EQ(Write(File("r.txt"), {{"1", true, 1, 2, 3, 4, 0}, {"2", true, 1, 2, 3, 4, 0}}, "", &report), "");
  EXPECT_TRUE(report.empty()) << Joined(report);
  // The running numbers count the written points: a disabled point in between shifts them.
  report.clear();
  // The enabled points are named 1 and 3 but numbered 1 and 2, which is enough for the names to
  // count as lost. Two disabled points also check the plural wording, where the test above has the
  // singular.
  ASSERT_EQ(Write(File("r.txt"), {{"1", true}, {"2", false}, {"3", true}, {"4", false}}, "", &report), "");
  EXPECT_EQ(Joined(report), "names not kept: a GDAL option file holds none; 2 disabled points not written");
  report.clear();
  // Names are compared as text, not as numbers: "01" is not the running number "1", so it is
  // reported.
  ASSERT_EQ(Write(File("r.txt"), {{"01", true}}, "", &report), "");
  EXPECT_EQ(Joined(report), "names not kept: a GDAL option file holds none");
  // Byte 26 would end the file for a reader of DOS text: the coordinate system is left out.
  report.clear();
  ASSERT_EQ(Write(File("r.txt"), {{"1", true}}, "GEOGCS[\"a\x1A\"]", &report), "");
  // The point was given only a name and its enabled flag; the five numbers stand at 0 and are
  // written out, Z included. The write still succeeds although the coordinate system was dropped.
  EXPECT_EQ(testing::ReadText(File("r.txt")), "-gcp 0 0 0 0 0\n");
  // None of the writer's items in these tests is marked [strict], unlike what the readers report
  // as ignored; Joined would show the mark and fail the comparison.
  EXPECT_EQ(Joined(report), "coordinate system not kept: it holds control characters, which a GDAL option file cannot");
}

TEST_F(GdalGcpTest, WriterFailsOnAValueItCannotHoldAndLeavesNoFile) {
  // One bad value in each of the five columns in turn, to check that the message names the right
  // column. The last case has no name, so the message falls back to the point's position, "point
  // number 2".
  const struct Case {
    Point point;
    std::string what;
  } cases[] = {
      {{"P7", true, kNaN, 0, 0, 0, 0}, "the pixel of point \"P7\" is nan"},
      {{"P7", true, 0, kInf, 0, 0, 0}, "the line of point \"P7\" is inf"},
      {{"P7", true, 0, 0, -kInf, 0, 0}, "the X of point \"P7\" is -inf"},
      {{"P7", true, 0, 0, 0, kNaN, 0}, "the Y of point \"P7\" is nan"},
      {{"", true, 0, 0, 0, 0, kNaN}, "the Z of point number 2 is nan"},
  };
  for (const Case& c : cases) {
    const std::string path = File("bad.txt");
    // A good point comes before the bad one, so the refusal happens with something valid already
    // handed over. Even then no partial file may stay behind.
    const std::string status = Write(path, {{"1", true, 1, 2, 3, 4, 5}, c.point}, "");
    EXPECT_EQ(status, "Cannot write the output file " + path + ": " + c.what + ", which a GDAL option file cannot hold");
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // A disabled point is not written, whatever it holds.
  EXPECT_EQ(Write(File("ok.txt"), {{"1", false, kNaN, kNaN, kNaN, kNaN, kNaN}}, ""), "");
}

// ---------------------------------------------------------------------------------------------
// Option files read

TEST_F(GdalGcpTest, OptionFilesReadAsGdalSplitsThem) {
  // An option file holds no names, so the expected points carry running numbers. Reports count
  // lines, not options: the first line of the GTiff case has -q, -of and -co but appears once in
  // "3 lines (1, 3, 4)". In the quoting case the tokens are 1, 2, 3, 4 once the quotes and the
  // empty token are gone; x\n is no number, so it is reported as another value instead of becoming
  // Z.
  const struct Case {
    std::string text;
    std::vector<Point> points;
    std::string crs;
    std::string report;
  } cases[] = {
      {"-gcp 1 2 3 4\n-gcp 5 6 7 8 9\n", {{"1", true, 1, 2, 3, 4, 0}, {"2", true, 5, 6, 7, 8, 9}}, "", ""},
      // Comments start at a line's first byte; blank lines, CR LF and runs of blanks.
      {"# made by hand\r\n\r\n  -gcp  1   2 3 4 -5  \r\n#-gcp 9 9 9 9\n", {{"1", true, 1, 2, 3, 4, -5}}, "", ""},
      // An option's values may stand on the next lines, as GDAL joins all lines; letter case.
      {"-GCP 1\n2 3\n4\n-A_SRS\nEPSG:4326\n", {{"1", true, 1, 2, 3, 4, 0}}, "EPSG:4326", ""},
      // The coordinate system after the points, quoted with escapes; the last one counts.
      {"-gcp 1 2 3 4 0\n-a_srs EPSG:1\n-a_srs \"GEOGCS[\\\"a b\\\\c\\\"]\"\n",
       {{"1", true, 1, 2, 3, 4, 0}},
       "GEOGCS[\"a b\\c\"]",
       "-a_srs given again, the last one used: 1 line (3) [strict]"},
      // Quotes around or inside a number, an empty token "" dropped; \n stays as it is.
      {"-gcp \"1\" 2\"\"  \"\" 3 \"4\" x\\n\n", {{"1", true, 1, 2, 3, 4, 0}}, "",
       "file names and other values ignored: 1 line (1) [strict]"},
      // A fifth value that is no number is not Z; other options go with their values.
      {"-q -of GTiff -co COMPRESS=LZW\n-gcp 1 2 3 4 in.tif out.tif\n-tr 1 -1 -gcp 5 6 7 8 -0.5e1\n--config A B\n",
       {{"1", true, 1, 2, 3, 4, 0}, {"2", true, 5, 6, 7, 8, -5}},
       "",
       "options other than -gcp and -a_srs ignored: 3 lines (1, 3, 4) [strict]; file names and other values ignored: "
       "1 line (2) [strict]"},
      // A backslash outside quotes is text: a Windows share's path stays as written.
      {"-a_srs \\\\srv\\share\\utm33.prj\n-gcp 1 2 3 4\n", {{"1", true, 1, 2, 3, 4, 0}}, "\\\\srv\\share\\utm33.prj",
       ""},
      // A decimal comma reads as gdal_translate reads it.
      {"-gcp 0,5 1 2 3 4,25\n", {{"1", true, 0.5, 1, 2, 3, 4.25}}, "", ""},
      {"\xEF\xBB\xBF-gcp 1 2 3 4\n", {{"1", true, 1, 2, 3, 4, 0}}, "", ""},
      // Byte 26 ends a DOS text file: what follows is not read.
      {"-gcp 1 2 3 4\n\x1A\n-gcp 5 6 7 8\n", {{"1", true, 1, 2, 3, 4, 0}}, "", ""},
      {"# nothing\n-of VRT\n", {}, "", "options other than -gcp and -a_srs ignored: 1 line (2) [strict]"},
  };
  for (const Case& c : cases) {
    const Read read = ReadOptions(c.text);
    // An assertion, not an expectation: after a failed read the points, coordinate system and
    // report say nothing useful, so the test stops and shows the reader's status.
    ASSERT_TRUE(read.ok) << c.text << read.failure.status;
    EXPECT_TRUE(SamePoints(read.points, c.points)) << c.text;
    EXPECT_EQ(read.coordinateSystem, c.crs) << c.text;
    EXPECT_EQ(Joined(read.report), c.report) << c.text;
  }
}

TEST_F(GdalGcpTest, OptionFileFailuresNameTheLine) {
  const struct Case {
    std::string text;
    std::string what;
  } cases[] = {
      {"-gcp 1 2 3 4\n-gcp 1 2 3\n", "line 2: -gcp with 3 numbers, 4 or 5 needed (pixel line X Y [Z])"},
      {"-gcp\n", "line 1: -gcp with 0 numbers, 4 or 5 needed (pixel line X Y [Z])"},
      {"# c\n-gcp 1\n2 3a 4\n", "line 3: -gcp's X is not a number: \"3a\""},
      {"-gcp 1 2 3 -a_srs EPSG:4326\n", "line 1: -gcp's Y is not a number: \"-a_srs\""},
      {"-gcp nan 2 3 4\n", "line 1: -gcp's pixel is not a number: \"nan\""},
      {"-gcp 1 1e400 3 4\n", "line 1: -gcp's line is out of range: \"1e400\""},
      // A long token is cut after 40 bytes, at the start of the character the cut falls in.
      {"-gcp 1 2 3 " + std::string(41, 'a') + "\n", "line 1: -gcp's Y is not a number: \"" + std::string(40, 'a') + "...\""},
      {"-gcp 1 2 3 " + std::string(39, 'a') + "\xC3\xA9\n",
       "line 1: -gcp's Y is not a number: \"" + std::string(39, 'a') + "...\""},
      {"-gcp 1 2 3 4\n-a_srs\n", "line 2: -a_srs without a coordinate system"},
      // GDAL would take these for unknown options: the file does not work with GDAL either.
      {"-gcp\t1 2 3 4\n", "line 1: -gcp is followed by a tab: GDAL splits option files at blanks only"},
      {"-gcp 1 2 3 4\n-A_SRS\tEPSG:4326\n", "line 2: -A_SRS is followed by a tab: GDAL splits option files at blanks only"},
  };
  for (const Case& c : cases) {
    const Read read = ReadOptions(c.text);
    EXPECT_FALSE(read.ok) << c.text;
    EXPECT_EQ(read.failure.status, "Cannot read the GDAL option file " + File("in.txt") + ": " + c.what) << c.text;
    EXPECT_TRUE(read.points.empty()) << c.text;  // the file is read whole before the first point
  }
  // A file of no bytes is a failure, while one with only comments and other options reads as a
  // list of no points, as the last case of OptionFilesReadAsGdalSplitsThem shows.
  testing::WriteText(File("empty.txt"), "");
  GdalOptionFileSource empty(File("empty.txt"));
  EXPECT_EQ(ReadAll(empty).failure.status, "Cannot read the GDAL option file " + File("empty.txt") + ": it is empty");
}

// ---------------------------------------------------------------------------------------------
// XML read

TEST_F(GdalGcpTest, XmlGcpListsRead) {
  // A blank Id gives the point its running number, counted over all points: after "A & B" the next
  // one is "2". Character references become UTF-8, so &#xe9; turns into the bytes C3 A9. An empty
  // Info is not reported, one with text is. The list that counts is the root or stands directly
  // under it, so the one inside Band is passed over although it comes first.
  const struct Case {
    std::string text;
    std::vector<Point> points;
    std::string crs;
    std::string report;
  } cases[] = {
      // As gdal_translate -of VRT writes it: blank Ids, Z only when not 0.
      {"<VRTDataset rasterXSize=\"20\" rasterYSize=\"10\">\n"
       "  <GCPList Projection=\"GEOGCS[&quot;WGS 84&quot;]\" dataAxisToSRSAxisMapping=\"2,1\">\n"
       "    <GCP Id=\"\" Pixel=\"0.1000\" Line=\"0.0000\" X=\"1.234567891235E+08\" Y=\"4.940656458412E-324\" />\n"
       "    <GCP Id=\"\" Pixel=\"1.5000\" Line=\"2.5000\" X=\"3.000002500000E+05\" Y=\"5.0E+06\" Z=\"-1.0E-01\" />\n"
       "  </GCPList>\n"
       "  <VRTRasterBand dataType=\"Byte\" band=\"1\"><SimpleSource/></VRTRasterBand>\n"
       "</VRTDataset>\n",
       {{"1", true, 0.1, 0, 123456789.1235, 5e-324, 0}, {"2", true, 1.5, 2.5, 300000.25, 5e6, -0.1}},
       "GEOGCS[\"WGS 84\"]",
       ""},
      // A .aux.xml; single quotes, entities, Ids, letter case of names, a tag over lines.
      {"<?xml version='1.0' encoding='UTF-8'?>\n<!DOCTYPE PAMDataset [ <!ENTITY x \"a>b\"> ]>\n"
       "<!-- <GCPList><GCP Pixel='9' Line='9' X='9' Y='9'/></GCPList> -->\n"
       "<PAMDataset>\n <Metadata><MDI key='a'><![CDATA[<GCPList>]]></MDI></Metadata>\n"
       " <gcplist projection='&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#xe9;&#x1F600;'>\n"
       "  <GCP Id='A &amp; B' Info='' Pixel='1' Line='2' X='3' Y='4' Z='5'/>\n"
       "  <gcp\n   id=\" \" pixel = \"6\"\n   LINE=\"7\" x=\"8\" y=\"9\"></gcp>\n"
       " </gcplist>\n</PAMDataset>\n",
       {{"A & B", true, 1, 2, 3, 4, 5}, {"2", true, 6, 7, 8, 9, 0}},
       "<>&\"'AB\xC3\xA9\xF0\x9F\x98\x80",
       ""},
      // The list as the root; what it holds besides its GCPs is passed over and reported.
      {"<GCPList>\n<GCP Pixel=\"1\" Line=\"2\" X=\"3\" Y=\"4\" Info=\"corner\" Weight=\"2\"/>\nsome text\n"
       "<Note/>\n<GCP Pixel=\"1\" Line=\"2\" X=\"3\" Y=\"4\"><Sub/></GCP>\n</GCPList>\n",
       {{"1", true, 1, 2, 3, 4, 0}, {"2", true, 1, 2, 3, 4, 0}},
       "",
       "GCP Info texts not kept: 1 line (2) [strict]; unknown GCP attributes ignored: 1 line (2) [strict]; elements "
       "other than GCP in the GCPList ignored: 2 lines (4, 5) [strict]"},
      // Only the file's own list: one inside a band and a second one are reported.
      {"<VRTDataset>\n<Band><GCPList><GCP Pixel='0' Line='0' X='0' Y='0'/></GCPList></Band>\n"
       "<GCPList Projection=''><GCP Pixel='1' Line='2' X='3' Y='4'/></GCPList>\n"
       "<GCPList/>\n</VRTDataset>\n",
       {{"1", true, 1, 2, 3, 4, 0}},
       "",
       "further GCPList elements ignored: 2 lines (2, 4) [strict]"},
      {"<PAMDataset><GCPList Projection='EPSG:4326'/></PAMDataset>", {}, "EPSG:4326", ""},
  };
  for (const Case& c : cases) {
    const Read read = ReadXml(c.text);
    // Stops at the first text that cannot be read, since the comparisons below need a finished
    // read.
    ASSERT_TRUE(read.ok) << c.text << read.failure.status;
    EXPECT_TRUE(SamePoints(read.points, c.points)) << c.text;
    EXPECT_EQ(read.coordinateSystem, c.crs) << c.text;
    EXPECT_EQ(Joined(read.report), c.report) << c.text;
  }
}

TEST_F(GdalGcpTest, XmlFailuresNameTheLine) {
  const struct Case {
    std::string text;
    std::string what;
  } cases[] = {
      {"<VRTDataset>\n</VRTDataset>\n", "it holds no GCPList element, the list of control points"},
      {"not XML at all", "it holds no GCPList element, the list of control points"},
      {"<GCPList>\n<GCP Pixel='1' Line='2' X='3'/>\n</GCPList>", "line 2: the GCP has no Y"},
      {"<GCPList>\n<GCP Line='2' X='3' Y='4'/>\n</GCPList>", "line 2: the GCP has no Pixel"},
      {"<GCPList>\n\n<GCP Pixel='1' Line='2' X='3' Y='12a'/>\n</GCPList>", "line 3: the GCP's Y is not a number: \"12a\""},
      // GDAL reads numbers with '.' only: "0,5" would be 0 to GDAL.
      {"<GCPList><GCP Pixel='0,5' Line='2' X='3' Y='4'/></GCPList>", "line 1: the GCP's Pixel is not a number: \"0,5\""},
      {"<GCPList><GCP Pixel='' Line='2' X='3' Y='4'/></GCPList>", "line 1: the GCP's Pixel is not a number: \"\""},
      {"<GCPList><GCP Pixel='1' pixel='1' Line='2' X='3' Y='4'/></GCPList>", "line 1: the GCP has its pixel twice"},
      {"<GCPList>\n<GCP Id='&nbsp;' Pixel='1' Line='2' X='3' Y='4'/></GCPList>",
       "line 2: the attribute Id: unknown entity &nbsp;"},
      {"<GCPList><GCP Id='&#0;' Pixel='1' Line='2' X='3' Y='4'/></GCPList>", "line 1: the attribute Id: &#0; is no character"},
      {"<GCPList><GCP Id='&#xD800;'/></GCPList>", "line 1: the attribute Id: &#xD800; is no character"},
      {"<GCPList><GCP Id='&#x110000;'/></GCPList>", "line 1: the attribute Id: &#x110000; is no character"},
      {"<GCPList><GCP Id='a & b'/></GCPList>", "line 1: the attribute Id: '&' starts no entity: \"& b\""},
      {"<GCPList>\n<GCP Pixel='1' Line='2' X='3' Y='4'/>\n", "line 2: the file ends before </GCPList>"},
      {"<A>\n<GCPList>\n<GCP Pixel='1' Line='2' X='3' Y='4'/>\n</A>\n", "line 4: </A> does not match the open <GCPList>"},
      {"<A>\n<GCPList/>\n</B>", "line 3: </B> does not match the open <A>"},
      {"<GCPList/>\n</A>", "line 2: </A> closes no element"},
      {"<GCPList>\n<GCP Pixel='1\n", "line 2: the value of the attribute Pixel is not closed"},
      {"<GCPList>\n<GCP Pixel=1/>", "line 2: the value of the attribute Pixel is not quoted"},
      {"<GCPList>\n<GCP Pixel />", "line 2: the attribute Pixel of <GCP> has no value"},
      {"<GCPList>\n<GCP\n Pixel='1'", "line 2: the tag <GCP> is not closed"},
      {"<GCPList>\n<GCP / >", "line 2: '/' inside the tag <GCP>"},
      {"<GCPList>\n< GCP/>", "line 2: '<' is followed by no name"},
      {"<A>\n<!-- open\n\n", "line 2: a comment is not closed"},
      {"<A>\n<![CDATA[ open", "line 2: a CDATA section is not closed"},
      {"<?xml version='1.0'", "line 1: a processing instruction is not closed"},
      {"<!DOCTYPE A [ <!ENTITY x '>'>", "line 1: a <! declaration is not closed"},
  };
  for (const Case& c : cases) {
    const Read read = ReadXml(c.text);
    EXPECT_FALSE(read.ok) << c.text;
    // The whole status is compared, so the prefix with the file's path is checked along with the
    // line and the cause.
    EXPECT_EQ(read.failure.status, "Cannot read the GDAL XML file " + File("in.vrt") + ": " + c.what) << c.text;
  }
}

TEST_F(GdalGcpTest, XmlNestingAsDeepAsTheFileAllows) {
  // Far deeper than any recursion could go: the scanner keeps no stack of calls.
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "<a>";
  text += "<GCPList><GCP Pixel='1' Line='2' X='3' Y='4'/></GCPList>";
  // Read before the closing tags are added: the list itself is complete here, and only the 200000
  // open elements around it make the file fail.
  const Read unclosed = ReadXml(text);
  EXPECT_EQ(unclosed.failure.status, "Cannot read the GDAL XML file " + File("in.vrt") + ": line 1: the file ends before </a>");
  for (int i = 0; i < 200000; ++i) text += "</a>";
  // The list put in front is closed before the first <a>, so it is the file's own list and gives
  // the one point. The list at the bottom of the nesting then counts as a further one, and
  // reaching it proves that the scanner went all the way down.
  const Read read = ReadXml("<GCPList><GCP Pixel='1' Line='2' X='3' Y='4'/></GCPList>" + text);
  ASSERT_TRUE(read.ok) << read.failure.status;
  EXPECT_EQ(read.points.size(), 1u);
  EXPECT_EQ(Joined(read.report), "further GCPList elements ignored: 1 line (1) [strict]");
}

// ---------------------------------------------------------------------------------------------
// Round trips

TEST_F(GdalGcpTest, OptionFilesGiveBackEveryValueExactly) {
  // Limits of a double and values that need all their digits: the smallest subnormal with both
  // signs, the largest finite value, the smallest normal one, both zeros, and 9007199254740993,
  // which no double holds and which is stored as 9007199254740992.
  const std::vector<double> values = {0.1,     1e-7,    123456789.123456789, 5e-324, -5e-324, 1.7976931348623157e308,
                                      -0.0,    0.0,     2.2250738585072014e-308, 1e16, 9007199254740993.0, 0.3,
                                      1.0 / 3, 1e-5,    123.456, -1e22};
  std::vector<Point> points;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    // The shift by 7 over the 16 values pairs each with a different one, so every value passes
    // through all five columns, with its sign turned in line and Y. For i = 0, v is 0.1 and w is
    // values[7], 0.0; for i = 9 the index wraps to 0.
    const double w = values[(i + 7) % values.size()];
    // Z: a negative zero is written 0 (see the writer's test).
    points.push_back({std::to_string(i + 1), true, v, -w, w, -v, SameBits(v, -0.0) ? 0.0 : v});
  }
  // The added backslash and quotes must survive escaping by the writer and unescaping by the
  // reader. The WKT carries an EPSG code, but it has to come back as the same text, not replaced
  // by the code.
  const std::string crs = std::string(kUtm33Wkt) + " \\ \"quoted\"";
  ASSERT_EQ(Write(File("rt.txt"), points, crs), "");
  GdalOptionFileSource source(File("rt.txt"));
  const Read read = ReadAll(source);
  ASSERT_TRUE(read.ok) << read.failure.status;
  EXPECT_TRUE(SamePoints(read.points, points));
  EXPECT_EQ(read.coordinateSystem, crs);
  // An empty report shows that the reader understood everything the writer puts into a file.
  EXPECT_TRUE(read.report.empty()) << Joined(read.report);
}

// ---------------------------------------------------------------------------------------------
// GDAL itself

bool HasGdal() {
  int status = 0;
  // The && makes the status 0 only if both tools run. Their output is thrown away, as only the
  // status counts.
  RunCommand("gdal_translate --version >/dev/null 2>&1 && gdal_create --version >/dev/null 2>&1", status);
  return status == 0;
}

// Single quotes make the shell take the path literally, blanks and dollar signs included. The path
// must not hold a single quote itself, which would end the quoting.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Doubles as Python's repr writes them, one line of them per point.
std::vector<std::vector<double>> Numbers(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    // The row is added before its fields are read, so a blank line gives an empty row. The callers
    // check each row's size before indexing it, which turns a stray line of output into a failure
    // that shows the text.
    std::vector<double>& row = rows.emplace_back();
    std::string field;
    while (fields >> field) row.push_back(std::strtod(field.c_str(), nullptr));
  }
  return rows;
}

// Compares the sink and the sources with GDAL itself. SetUp makes small.tif, 20 by 10 pixels with
// one band, which the tests hand to gdal_translate as the raster to attach points to.
class GdalPeerTest : public GdalGcpTest {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test's body from running, so the tests below can take the
    // tools and small.tif for granted.
    if (!HasGdal()) GTEST_SKIP() << "GDAL's tools are not installed";
    int status = 0;
    const std::string out =
        RunCommand("gdal_create -of GTiff -outsize 20 10 -bands 1 " + Quoted(File("small.tif")) + " 2>&1", status);
    ASSERT_EQ(status, 0) << out;
  }
  // The PROJ form GDAL gives a coordinate system in a file, to compare two spellings of one.
  std::string Proj4(const std::string& path) {
    int status = 0;
    std::string out = RunCommand("gdalsrsinfo -o proj4 " + Quoted(path) + " 2>&1", status);
    // An expectation because GoogleTest's fatal assertions need a function that returns void.
    // After a failure the error text is returned, and the caller's comparison fails as well.
    EXPECT_EQ(status, 0) << out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    while (!out.empty() && out.front() == '\n') out.erase(0, 1);
    return out;
  }
};

// A .prj as ESRI's tools write it, on several lines.
constexpr const char* kEsriUtm33 =
    "PROJCS[\"WGS_1984_UTM_Zone_33N\",\n    GEOGCS[\"GCS_WGS_1984\",\n        DATUM[\"D_WGS_1984\",\n"
    "            SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],\n        PRIMEM[\"Greenwich\",0.0],\n"
    "        UNIT[\"Degree\",0.0174532925199433]],\n    PROJECTION[\"Transverse_Mercator\"],\n"
    "    PARAMETER[\"False_Easting\",500000.0],\n    PARAMETER[\"False_Northing\",0.0],\n"
    "    PARAMETER[\"Central_Meridian\",15.0],\n    PARAMETER[\"Scale_Factor\",0.9996],\n"
    "    PARAMETER[\"Latitude_Of_Origin\",0.0],\n    UNIT[\"Meter\",1.0]]\n";

TEST_F(GdalPeerTest, GdalTranslateAttachesTheWrittenPoints) {
  // Values that gdalinfo -json prints exactly, and others that only GDAL's Python module shows
  // exactly (its JSON keeps 15 decimals).
  const std::vector<Point> points = {
      {"1", true, 0.5, 1.25, 512345.678, 5412345.25, 0},
      {"2", true, 0.1, 1e-7, 123456789.123456789, -7.5, 100.125},
      {"3", true, 19.5, 9.75, -1.5e300, 2.5, -3},
      {"4", false, 1, 2, 3, 4, 5},  // not written
  };
  // The same WKT is stored as a .prj and handed to the sink, so that GDAL's reading of the
  // original can be compared with what arrives through the option file.
  testing::WriteText(File("scan.prj"), kEsriUtm33);
  ASSERT_EQ(Write(File("scan.gcps.txt"), points, kEsriUtm33), "");
  int status = 0;
  std::string out = RunCommand("gdal_translate -q --optfile " + Quoted(File("scan.gcps.txt")) + " " +
                                   Quoted(File("small.tif")) + " " + Quoted(File("out.tif")) + " 2>&1",
                               status);
  ASSERT_EQ(status, 0) << out;
  // Python prints one line per point, its id and five numbers, and puts the WKT into a file of its
  // own: its text would otherwise mix with the rows that Numbers parses, and gdalsrsinfo needs a
  // file to read. The status is that of the last command in the pipe, and Python fails too if
  // gdalinfo gives it no JSON.
  out = RunCommand("gdalinfo -json " + Quoted(File("out.tif")) +
                       " | /usr/bin/python3 -c 'import json, sys\n"
                       "g = json.load(sys.stdin)[\"gcps\"]\n"
                       "open(sys.argv[1], \"w\").write(g[\"coordinateSystem\"][\"wkt\"])\n"
                       "for p in g[\"gcpList\"]: print(p[\"id\"], *[repr(p[k]) for k in (\"pixel\", \"line\", \"x\", \"y\", \"z\")])' " +
                       Quoted(File("gcp.wkt")) + " 2>&1",
                   status);
  ASSERT_EQ(status, 0) << out;
  std::vector<Point> got;
  for (const std::vector<double>& row : Numbers(out)) {
    ASSERT_EQ(row.size(), 6u) << out;
    // GDAL numbers the points it takes from -gcp itself; the id is turned back into text to stand
    // as the point's name, which matches because the written points are named 1 to 3.
    got.push_back({std::to_string(static_cast<int>(row[0])), true, row[1], row[2], row[3], row[4], row[5]});
  }
  EXPECT_TRUE(SamePoints(got, {points[0], points[1], points[2]})) << out;
  const std::string proj = Proj4(File("gcp.wkt"));
  EXPECT_EQ(proj, Proj4(File("scan.prj")));
  // The comparison before this would also hold if both files gave the same wrong or empty text;
  // the fixed string rules that out.
  EXPECT_EQ(proj, "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs");
}

TEST_F(GdalPeerTest, GdalKeepsValuesThatItsJsonRounds) {
  int status = 0;
  // GDAL's tools can be installed without its Python module, so the module needs a check of its
  // own beyond the one in SetUp.
  RunCommand("/usr/bin/python3 -c 'from osgeo import gdal' 2>/dev/null", status);
  if (status != 0) GTEST_SKIP() << "GDAL's Python module is not installed";
  // Values that need up to 17 significant digits, tiny ones that 15 decimals would turn into 0,
  // and a negative zero as a pixel, which must keep its sign all the way through GDAL.
  const std::vector<Point> points = {
      {"1", true, 0.30000000000000004, 5e-324, 123456789.123456789, 1.0 / 3, 2.2250738585072014e-308},
      {"2", true, -0.0, 1e-300, 9007199254740993.0, -1e22, 1e-7},
  };
  ASSERT_EQ(Write(File("exact.txt"), points, "EPSG:32633"), "");
  std::string out = RunCommand("gdal_translate -q --optfile " + Quoted(File("exact.txt")) + " " +
                                   Quoted(File("small.tif")) + " " + Quoted(File("exact.tif")) + " 2>&1",
                               status);
  ASSERT_EQ(status, 0) << out;
  out = RunCommand("/usr/bin/python3 -c 'import sys\nfrom osgeo import gdal\n"
                   "for g in gdal.Open(sys.argv[1]).GetGCPs(): print(g.Id, *[repr(v) for v in "
                   "(g.GCPPixel, g.GCPLine, g.GCPX, g.GCPY, g.GCPZ)])' " +
                       Quoted(File("exact.tif")) + " 2>&1",
                   status);
  ASSERT_EQ(status, 0) << out;
  std::vector<Point> got;
  for (const std::vector<double>& row : Numbers(out)) {
    ASSERT_EQ(row.size(), 6u) << out;
    got.push_back({std::to_string(static_cast<int>(row[0])), true, row[1], row[2], row[3], row[4], row[5]});
  }
  EXPECT_TRUE(SamePoints(got, points)) << out;
}

TEST_F(GdalPeerTest, AVrtOfGdalTranslateReadsBack) {
  int status = 0;
  std::string out = RunCommand("gdal_translate -q -of VRT -a_srs EPSG:32633 -gcp 0.1 1e-7 123456789.123456789 5e-324 "
                               "-gcp 19.5 9.25 512345.678 5412345.25 -12.5 -gcp 0 10 -1e22 0.3 " +
                                   Quoted(File("small.tif")) + " " + Quoted(File("scan.vrt")) + " 2>&1",
                               status);
  ASSERT_EQ(status, 0) << out;
  // What GDAL wrote, as Python's own XML reader reads it.
  out = RunCommand("/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as E\n"
                   "l = E.parse(sys.argv[1]).getroot().find(\"GCPList\")\n"
                   "open(sys.argv[2], \"w\").write(l.get(\"Projection\"))\n"
                   "for g in l.findall(\"GCP\"): print(*[repr(float(g.get(k, \"0\"))) for k in "
                   "(\"Pixel\", \"Line\", \"X\", \"Y\", \"Z\")])' " +
                       Quoted(File("scan.vrt")) + " " + Quoted(File("projection.txt")) + " 2>&1",
                   status);
  ASSERT_EQ(status, 0) << out;
  std::vector<Point> want;
  for (const std::vector<double>& row : Numbers(out)) {
    ASSERT_EQ(row.size(), 5u) << out;
    want.push_back({std::to_string(want.size() + 1), true, row[0], row[1], row[2], row[3], row[4]});
  }
  // The size is asserted before want[1] is used. The two known values then check that the script
  // read the right attributes, so that the reader is not compared with a wrong reference.
  ASSERT_EQ(want.size(), 3u) << out;
  EXPECT_EQ(want[1].imageX, 19.5);
  EXPECT_EQ(want[1].mapZ, -12.5);

  GdalXmlSource source(File("scan.vrt"));
  const Read read = ReadAll(source);
  ASSERT_TRUE(read.ok) << read.failure.status;
  EXPECT_TRUE(SamePoints(read.points, want));
  // The projection must equal, byte for byte, the text that Python's XML reader unescaped from the
  // same attribute; the EPSG code then confirms that it means the system given to gdal_translate.
  EXPECT_EQ(read.coordinateSystem, testing::ReadText(File("projection.txt")));
  EXPECT_EQ(EpsgOfWkt(read.coordinateSystem), 32633);
  EXPECT_TRUE(read.report.empty()) << Joined(read.report);

  // And the GDAL option file written from it gives GDAL the same points again.
  ASSERT_EQ(Write(File("again.txt"), read.points, read.coordinateSystem), "");
  out = RunCommand("gdal_translate -q -of VRT --optfile " + Quoted(File("again.txt")) + " " + Quoted(File("small.tif")) +
                       " " + Quoted(File("again.vrt")) + " 2>&1",
                   status);
  ASSERT_EQ(status, 0) << out;
  // The complete files can be compared because both VRTs are made from the same small.tif in the
  // same directory, and numbers GDAL has already rounded once come out with the same digits the
  // second time.
  EXPECT_EQ(testing::ReadText(File("again.vrt")), testing::ReadText(File("scan.vrt")));
}

TEST_F(GdalPeerTest, AnAuxXmlOfGdalReadsBack) {
  int status = 0;
  const std::string out = RunCommand("gdal_translate -q -of PNG -a_srs EPSG:4326 -gcp 1 2 3 4 5 -gcp 0.25 7 -8.5 9 " +
                                         Quoted(File("small.tif")) + " " + Quoted(File("scan.png")) + " 2>&1",
                                     status);
  ASSERT_EQ(status, 0) << out;
  // GDAL keeps the points of a PNG in a file beside the image, named after it with .aux.xml added,
  // and that is the file to open.
  GdalXmlSource source(File("scan.png.aux.xml"));
  const Read read = ReadAll(source);
  ASSERT_TRUE(read.ok) << read.failure.status;
  // These numbers are short enough to pass GDAL's rounding unchanged, so they are compared
  // directly with those of the command. The second -gcp has four values, and its Z must read as 0.
  EXPECT_TRUE(SamePoints(read.points, {{"1", true, 1, 2, 3, 4, 5}, {"2", true, 0.25, 7, -8.5, 9, 0}}));
  EXPECT_EQ(EpsgOfWkt(read.coordinateSystem), 4326);
}

}  // namespace
}  // namespace lodrin
