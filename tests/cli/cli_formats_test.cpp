// lodrin-convert run as a process between formats: round trips from a .gcp through each format
// and back, coordinate systems carried between .prj files, #CRS lines and -a_srs options, what a
// run says of what it dropped or passed over, failing readers and the refusals of the batch.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "gcp/GcpFileSource.h"
#include "tests/cli/cli_test_support.h"
#include "tests/common/temp_dir.h"

namespace lodrin::testing {
namespace {

namespace fs = std::filesystem;

// One point as a .gcp file holds it, its name copied.
struct Point {
  std::string name;
  bool enabled = true;
  double imageX = 0, imageY = 0, x = 0, y = 0, z = 0;
  bool operator==(const Point&) const = default;
};

void PrintTo(const Point& p, std::ostream* os) {
  *os << "{" << p.name << (p.enabled ? " Yes " : " No ") << p.imageX << " " << p.imageY << " " << p.x << " " << p.y
      << " " << p.z << "}";
}

std::vector<Point> ReadGcp(const std::string& path) {
  GcpFileSource source(path);
  std::vector<Point> points;
  EXPECT_TRUE(source.Open({true, false})) << source.Failure().status;
  ControlPoint p;
  while (source.Next(p)) points.push_back({std::string(p.name), p.enabled, p.imageX, p.imageY, p.mapX, p.mapY, p.mapZ});
  EXPECT_EQ(source.Failure().kind, ConvertFailure::kNone) << source.Failure().status;
  return points;
}

// Nine decimals in every value, names with a comma and a quote, a disabled point, Z that is not
// 0 and negative values. The image coordinates have three decimals, which a point set's table
// keeps.
const char* const kSurvey =
    "P1\tYes\t120.500\t88.250\t512345.123456789\t6123456.987654321\t101.125000001\r\n"
    "A,1\tNo\t0.001\t4000.750\t-0.000000001\t45.500000000\t0\r\n"
    "Q\"2\tYes\t1999.999\t0\t0.123456789\t-7654321.000000001\t-12.5\r\n"
    "4\tYes\t7.000\t3.500\t1\t2\t0\r\n";

constexpr const char* kUtm33 =
    "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",15],PARAMETER[\"scale_factor\",0.9996],"
    "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1],"
    "AUTHORITY[\"EPSG\",\"32633\"]]";

class CliFormats : public ConvertProcessTest {
 protected:
  void SetUp() override {
    ConvertProcessTest::SetUp();
    fs::create_directories(work_ / "back");
  }
  void CopyExample(const std::string& name, const std::string& as) {
    fs::copy_file(fs::path(SourceDir()) / "examples" / name, work_ / as, fs::copy_options::overwrite_existing);
  }
  bool Exists(const std::string& name) const { return fs::exists(work_ / name); }
  std::string FirstLine(const std::string& name) const {
    const std::string text = ReadText(Work(name));
    return text.substr(0, text.find('\n'));
  }
};

struct RoundTrip {
  const char* target;
  std::vector<std::string> there;  // options of the conversion from the .gcp
  const char* written;
  std::vector<std::string> back;  // options of the conversion back to a .gcp
  bool names, flags, z;  // what the format holds
  bool onlyEnabled;      // disabled points are not written
  const char* dropped;   // what -v names as not kept ("" for nothing)
};

// .gcp -> each format -> .gcp gives back every value the format holds, exactly: the formats
// write the shortest text of each value, and the .gcp's nine decimals read back the same.
TEST_F(CliFormats, RoundTripsThroughEveryFormat) {
  const RoundTrip trips[] = {
      {"points", {}, "survey.points", {}, false, true, false, false,
       "names and Z not kept: a .points file holds neither"},
      {"gdal", {}, "survey.gcps.txt", {"--from", "gdal"}, false, false, true, true,
       "names not kept: a GDAL option file holds none"},
      {"odm", {"--image", "IMG_0012.JPG", "--crs", "EPSG:32633"}, "survey.gcp_list.txt", {"--from", "odm"}, true,
       false, true, true, "disabled point"},
      {"csv", {}, "survey.csv", {}, true, true, true, false, ""},
      {"shp", {"--keep-names", "--z", "--all-columns"}, "survey.shp", {"--name-field", "NAME", "--all-columns"}, true,
       true, true, false, ""},
  };
  WriteText(Work("survey.gcp"), kSurvey);
  const std::vector<Point> original = ReadGcp(Work("survey.gcp"));
  ASSERT_EQ(original.size(), 4u);
  for (const RoundTrip& trip : trips) {
    SCOPED_TRACE(trip.target);
    std::vector<Point> expected;
    std::uint64_t number = 0;
    for (Point p : original) {
      if (trip.onlyEnabled && !p.enabled) continue;
      p.name = trip.names ? p.name : std::to_string(++number);
      p.enabled = trip.flags ? p.enabled : true;
      p.z = trip.z ? p.z : 0;
      expected.push_back(p);
    }

    std::vector<std::string> args = {"-v", "--to", trip.target};
    args.insert(args.end(), trip.there.begin(), trip.there.end());
    args.push_back("survey.gcp");
    const ProcessResult there = Run(args);
    ASSERT_EQ(there.exitCode, 0) << there.err;
    EXPECT_EQ(there.err, "");
    // -v counts the points written.
    EXPECT_EQ(there.out.find("survey.gcp -> " + std::string(trip.written) + ": " + std::to_string(expected.size()) +
                             " points"),
              0u)
        << there.out;
    if (*trip.dropped != '\0') EXPECT_NE(there.out.find(trip.dropped), std::string::npos) << there.out;
    else EXPECT_EQ(there.out.find(';'), std::string::npos) << there.out;

    args = {"--decimals", "9", "--to", "gcp", "-o", "back"};
    args.insert(args.end(), trip.back.begin(), trip.back.end());
    args.push_back(trip.written);
    const ProcessResult back = Run(args);
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(ReadGcp(Work("back/survey.gcp")), expected);
    fs::remove(Work("back/survey.gcp"));
  }
}

// A shape set's .prj becomes a .points file's #CRS line and an option file's -a_srs, and those
// become the .prj of a point set written from them, byte for byte.
TEST_F(CliFormats, ShapeSetPrjBecomesCrsLineAndASrsAndComesBack) {
  for (const char* ext : {".shp", ".shx", ".dbf"}) CopyExample(std::string("roads") + ext, std::string("roads") + ext);
  WriteText(Work("roads.prj"), kUtm33);
  ProcessResult r = Run({"--to", "points", "roads.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FirstLine("roads.points"), std::string("#CRS: ") + kUtm33);
  r = Run({"--to", "gdal", "roads.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string options = ReadText(Work("roads.gcps.txt"));
  EXPECT_EQ(options.find("-a_srs \"PROJCS[\\\"WGS 84 / UTM zone 33N\\\""), 0u) << options;

  for (const char* written : {"roads.points", "roads.gcps.txt"}) {
    SCOPED_TRACE(written);
    r = Run({"--to", "shp", "--from", std::string(written).ends_with(".txt") ? "gdal" : "points", "-o", "back", written});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadText(Work("back/roads.prj")), kUtm33);
    EXPECT_TRUE(Exists("back/roads.shp"));
    fs::remove(Work("back/roads.prj"));
  }
}

// A shape set is a source for every target; what a target cannot hold of its vertices is said.
TEST_F(CliFormats, ShapeSetToEveryTarget) {
  for (const char* ext : {".shp", ".shx", ".dbf"}) CopyExample(std::string("levels") + ext, std::string("levels") + ext);
  const ProcessResult r = Run({"-v", "--to", "points", "levels.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The shape reader names the vertices 0, 1, 2, ...; the levels have heights.
  EXPECT_EQ(r.out, "levels.shp -> levels.points: 7 points; names and Z not kept: a .points file holds neither\n");
  for (const char* target : {"gdal", "csv"}) {
    SCOPED_TRACE(target);
    const ProcessResult t = Run({"--to", target, "levels.shp"});
    EXPECT_EQ(t.exitCode, 0) << t.err;
    EXPECT_EQ(t.err, "");
  }
  EXPECT_TRUE(Exists("levels.gcps.txt"));
  EXPECT_TRUE(Exists("levels.csv"));
  const ProcessResult odm = Run({"--to", "odm", "--image", "scan.tif", "--crs", "WGS84 UTM 33N", "levels.shp"});
  EXPECT_EQ(odm.exitCode, 0) << odm.err;
  EXPECT_EQ(FirstLine("levels.gcp_list.txt"), "WGS84 UTM 33N");
}

// The Projection of a GDAL XML file's GCP list becomes the .prj of a point set.
TEST_F(CliFormats, XmlProjectionBecomesPrj) {
  WriteText(Work("scan.tif.aux.xml"),
            "<PAMDataset>\n  <GCPList Projection=\"LOCAL_CS[&quot;bench&quot;]\">\n"
            "    <GCP Id=\"A\" Info=\"\" Pixel=\"10.5\" Line=\"20.25\" X=\"512345.5\" Y=\"6123456.5\" Z=\"7\" />\n"
            "  </GCPList>\n</PAMDataset>\n");
  const ProcessResult r = Run({"-v", "--to", "shp", "scan.tif.aux.xml"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "scan.tif.aux.xml -> scan.tif.shp: 1 point\n");
  EXPECT_EQ(ReadText(Work("scan.tif.prj")), "LOCAL_CS[\"bench\"]");
}

// --prj states the coordinate system of a .points, GDAL or OpenDroneMap output, also in place of
// the source's.
TEST_F(CliFormats, PrjStatesTheCoordinateSystemOfTextTargets) {
  WriteText(Work("survey.gcp"), kSurvey);
  WriteText(Work("utm.prj"), kUtm33);
  ProcessResult r = Run({"--prj", "utm.prj", "--to", "points", "survey.gcp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FirstLine("survey.points"), std::string("#CRS: ") + kUtm33);
  r = Run({"--prj", "utm.prj", "--to", "odm", "--image", "scan.tif", "survey.gcp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FirstLine("survey.gcp_list.txt"), "EPSG:32633");

  // The source's own coordinate system gives way to the file's.
  WriteText(Work("other.points"), "#CRS: LOCAL_CS[\"bench\"]\nmapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n1,2,3,-4,1,0,0,0\n");
  r = Run({"--prj", "utm.prj", "--to", "gdal", "other.points"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadText(Work("other.gcps.txt")).find("-a_srs \"PROJCS["), 0u);

  // A point set takes the file's bytes as its .prj, not the source's #CRS line.
  r = Run({"--prj", "utm.prj", "--to", "shp", "other.points"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadText(Work("other.prj")), kUtm33);

  // A projection file that cannot be read fails the file before anything is written.
  r = Run({"--prj", "missing.prj", "--to", "gdal", "other.points", "-o", "back"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.find("lodrin-convert: other.points: Cannot read the projection file missing.prj"), 0u) << r.err;
  EXPECT_FALSE(Exists("back/other.gcps.txt"));
}

// The --prj file is read once for the call: every input of a batch, of every target that takes
// it, gets its text, or fails with the same reason.
TEST_F(CliFormats, PrjServesEveryInputOfTheBatch) {
  WriteText(Work("a.gcp"), kSurvey);
  WriteText(Work("b.csv"), "x,y\n1,2\n");
  ProcessResult r = Run({"--prj", "missing.prj", "--to", "points", "a.gcp", "b.csv"});
  EXPECT_EQ(r.exitCode, 1);
  const std::size_t second = r.err.find("lodrin-convert: b.csv: ");
  ASSERT_NE(second, std::string::npos) << r.err;
  EXPECT_EQ(r.err.substr(0, second), "lodrin-convert: a.gcp: " + r.err.substr(second + 23)) << r.err;
  EXPECT_EQ(r.err.find("lodrin-convert: a.gcp: Cannot read the projection file missing.prj: "), 0u) << r.err;
  EXPECT_FALSE(Exists("a.points"));
  EXPECT_FALSE(Exists("b.points"));

  WriteText(Work("utm.prj"), kUtm33);
  r = Run({"--prj", "utm.prj", "--to", "points", "a.gcp", "b.csv"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* written : {"a.points", "b.points"}) EXPECT_EQ(FirstLine(written), std::string("#CRS: ") + kUtm33);
}

// What a target cannot hold of the coordinate system is said with -v only, and never fails a
// file under --strict: a .prj holds only WKT, a .gcp and a CSV file none.
TEST_F(CliFormats, CoordinateSystemsATargetCannotHold) {
  WriteText(Work("list.txt"), "EPSG:32633\n512345.5\t6123456.25\t101\t120.5\t88.25\tscan.tif\tP1\n");
  WriteText(Work("wkt.points"),
            std::string("#CRS: ") + kUtm33 + "\nmapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n1,2,3,-4,1,0,0,0\n");
  struct Case {
    std::vector<std::string> args;
    std::string line;  // of -v
  };
  const Case cases[] = {
      {{"--from", "odm", "--to", "shp", "list.txt"},
       "list.txt -> list.shp: 1 point; coordinate system EPSG:32633 not kept: a .prj holds only WKT\n"},
      {{"--from", "odm", "list.txt"}, "list.txt -> list.gcp: 1 point; coordinate system not kept: a .gcp file holds none\n"},
      {{"wkt.points"}, "wkt.points -> wkt.gcp: 1 point; coordinate system not kept: a .gcp file holds none\n"},
      {{"--to", "csv", "wkt.points"}, "wkt.points -> wkt.csv: 1 point; coordinate system not kept: a CSV file holds none\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = {"--strict"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    args[0] = "-v";
    r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // "(replaced)": the first run wrote the outputs already.
    std::string expected = c.line;
    expected.insert(expected.find(':'), " (replaced)");
    EXPECT_EQ(r.out, expected);
  }
  EXPECT_FALSE(Exists("list.prj"));
}

// A reader that fails writes nothing, and says which file, which line and why.
TEST_F(CliFormats, FailingReaderWritesNothing) {
  struct Case {
    const char* file;
    const char* text;
    std::vector<std::string> args;
    const char* output;
    const char* error;
  };
  const Case cases[] = {
      {"bad.points", "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n1,2,3,-4,1,0,0,0\n5,6,7\n", {}, "bad.gcp",
       "lodrin-convert: bad.points: Cannot read the QGIS points file bad.points: line 3: "},
      {"bad.csv", "name,x,y\nA,1,2\nB,3,12a\n", {"--to", "shp"}, "bad.shp",
       "lodrin-convert: bad.csv: Cannot read the CSV file bad.csv: line 3: "},
      {"bad.txt", "-gcp 1 2 3\n", {"--from", "gdal", "--to", "points"}, "bad.points",
       "lodrin-convert: bad.txt: Cannot read the GDAL option file bad.txt: line 1: "},
      {"bad.vrt", "<VRTDataset><GCPList><GCP Id=\"1\" Pixel=\"1\" Line=\"x\" X=\"1\" Y=\"2\"/></GCPList></VRTDataset>",
       {"--to", "csv"}, "bad.csv", "lodrin-convert: bad.vrt: Cannot read the GDAL XML file bad.vrt: "},
      {"bad.list", "EPSG:32633\n1\t2\n", {"--from", "odm"}, "bad.gcp",
       "lodrin-convert: bad.list: Cannot read the OpenDroneMap GCP list bad.list: line 2: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteText(Work(c.file), c.text);
    std::vector<std::string> args = c.args;
    args.push_back(c.file);
    const ProcessResult r = Run(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.find(c.error), 0u) << r.err;
    EXPECT_FALSE(Exists(c.output));
    fs::remove(Work(c.file));
  }
}

// What a reader passes over is said by default, with the conversion done; --strict refuses it
// and writes nothing.
TEST_F(CliFormats, PassedOverIsWarnedAndRefusedUnderStrict) {
  WriteText(Work("extra.csv"), "name,x,y,note\nA,1,2,first\n");
  ProcessResult r = Run({"extra.csv"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("lodrin-convert: extra.csv: warning: "), 0u) << r.err;
  EXPECT_NE(r.err.find("; converted anyway (--strict refuses such files)\n"), std::string::npos) << r.err;
  EXPECT_TRUE(Exists("extra.gcp"));

  fs::remove(Work("extra.gcp"));
  r = Run({"--strict", "extra.csv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.find("lodrin-convert: extra.csv: Not converted under --strict: "), 0u) << r.err;
  EXPECT_FALSE(Exists("extra.gcp"));

  // The same for an option file's other options.
  WriteText(Work("opts.txt"), "-of GTiff\n-gcp 1 2 3 4\n");
  r = Run({"--strict", "--from", "gdal", "opts.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.find("lodrin-convert: opts.txt: Not converted under --strict: "), 0u) << r.err;
  EXPECT_FALSE(Exists("opts.gcp"));
  r = Run({"-q", "--from", "gdal", "opts.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(Exists("opts.gcp"));
}

// The batch's refusals for the new formats: a .txt without --from, a file into its own format,
// an OpenDroneMap target without an image, an output that is the input, --no-clobber.
TEST_F(CliFormats, RefusalsOfTheBatch) {
  WriteText(Work("survey.gcp"), kSurvey);
  WriteText(Work("list.txt"), "EPSG:32633\n1\t2\t3\t4\t5\tscan.tif\tP1\n");
  WriteText(Work("a.gcps.txt"), "EPSG:32633\n1\t2\t3\t4\t5\tscan.tif\tP1\n");
  ProcessResult r = Run({"list.txt", "--to", "points", "survey.gcp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "lodrin-convert: list.txt: a .txt file is read with --from gdal or --from odm\n");
  EXPECT_TRUE(Exists("survey.points"));

  r = Run({"--to", "points", "survey.points"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "lodrin-convert: survey.points: a QGIS points file is not converted to its own format (--to points)\n");

  r = Run({"--to", "odm", "survey.gcp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("--image"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists("survey.gcp_list.txt"));

  // An OpenDroneMap list named as an option file would be its own output.
  const std::string before = ReadText(Work("a.gcps.txt"));
  r = Run({"--from", "odm", "--to", "gdal", "a.gcps.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "lodrin-convert: a.gcps.txt: not converted: its output a.gcps.txt would overwrite the input file itself\n");
  EXPECT_EQ(ReadText(Work("a.gcps.txt")), before);

  // Two inputs of one stem: the second output would replace the first.
  WriteText(Work("survey.csv"), "x,y\n1,2\n");
  fs::remove(Work("survey.points"));
  r = Run({"--to", "points", "survey.gcp", "survey.csv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "lodrin-convert: survey.csv: not converted: its output survey.points was already written from survey.gcp in this call\n");

  r = Run({"-n", "--to", "points", "survey.gcp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "lodrin-convert: survey.gcp: not converted: its output survey.points already exists (--no-clobber)\n");
}

}  // namespace
}  // namespace lodrin::testing
