// lodrin-convert between every pair of formats: the options that choose them, the planning of
// each file (formats, output names, refusals, the files read and written), and, run as a
// process, round trips from a .gcp through each format and back, coordinate systems carried
// between .prj files, #CRS lines and -a_srs options, and what a run says of what it dropped.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli_batch.h"
#include "app/cli/cli_options.h"
#include "gcp/GcpFileSource.h"
#include "tests/cli/cli_test_support.h"
#include "tests/common/temp_dir.h"

namespace lodrin {
namespace cli {
namespace {

struct FormatOptionCase {
  std::vector<std::string> args;
  Target target;
  std::optional<PointFormat> from;
  std::string image;
  std::string crs;
};

TEST(CliFormatOptions, ToFromImageAndCrs) {
  using enum PointFormat;
  const FormatOptionCase cases[] = {
      {{"a.gcp"}, Target::kByExtension, std::nullopt, "", ""},
      {{"--to", "points", "a.gcp"}, Target::kPoints, std::nullopt, "", ""},
      {{"-tGDAL", "a.gcp"}, Target::kGdal, std::nullopt, "", ""},
      {{"--to=odm", "--image", "IMG_0012.JPG", "a.gcp"}, Target::kOdm, std::nullopt, "IMG_0012.JPG", ""},
      {{"-t", "Csv", "a.gcp"}, Target::kCsv, std::nullopt, "", ""},
      {{"--from", "odm", "list.txt"}, Target::kByExtension, kOdm, "", ""},
      {{"--from=GDAL", "x.txt"}, Target::kByExtension, kGdal, "", ""},
      {{"--from", "points", "--to", "shp", "x"}, Target::kShp, kPoints, "", ""},
      {{"--from", "csv", "--from", "gcp", "x"}, Target::kByExtension, kGcp, "", ""},
      {{"--from=shp", "x.dat"}, Target::kByExtension, kShp, "", ""},
      {{"--crs", "EPSG:32633", "--to", "odm", "a.gcp"}, Target::kOdm, std::nullopt, "", "EPSG:32633"},
      {{"--crs=WGS84 UTM 33N", "a.gcp"}, Target::kByExtension, std::nullopt, "", "WGS84 UTM 33N"},
      {{"--crs", "+proj=utm +zone=33 +datum=WGS84", "a.gcp"}, Target::kByExtension, std::nullopt, "",
       "+proj=utm +zone=33 +datum=WGS84"},
      {{"--image=a b.tif", "a.gcp"}, Target::kByExtension, std::nullopt, "a b.tif", ""},
  };
  for (const FormatOptionCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParseResult r = ParseCommandLine(c.args);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.options.target, c.target);
    EXPECT_EQ(r.options.from, c.from);
    EXPECT_EQ(r.options.image, c.image);
    EXPECT_EQ(r.options.crs, c.crs);
  }
}

TEST(CliFormatOptions, BadValuesAreUsageErrors) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--to", "vrt", "a.gcp"}, "--to takes gcp, shp, points, gdal, odm or csv, not 'vrt'"},
      {{"--from", "txt", "a.txt"}, "--from takes gcp, shp, points, gdal, odm or csv, not 'txt'"},
      {{"--from=", "a.txt"}, "--from takes gcp, shp, points, gdal, odm or csv, not ''"},
      {{"a.txt", "--from"}, "--from needs a value"},
      {{"--image=", "a.gcp"}, "--image needs an image file name"},
      {{"a.gcp", "--image"}, "--image needs a value"},
      {{"--crs", "UTM 33", "a.gcp"}, "--crs takes EPSG:<code>, a PROJ string (+proj=...) or WGS84 UTM <zone><N|S>, not 'UTM 33'"},
      {{"--crs=", "a.gcp"}, "--crs takes EPSG:<code>"},
      {{"--crs", "PROJCS[\"x\"]", "a.gcp"}, "--crs takes EPSG:<code>"},
  };
  for (const auto& [args, error] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ParseResult r = ParseCommandLine(args);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find(error), std::string::npos) << r.error;
  }
}

TEST(CliFormatOptions, UsageTextNamesTheFormatOptions) {
  const std::string text = UsageText();
  for (const char* part : {"--to gcp|shp|points|gdal|odm|csv", "--from gcp|shp|points|gdal|odm|csv", "--image NAME",
                           "--crs TEXT", ".gcps.txt", ".gcp_list.txt", ".points", ".vrt", "--prj FILE"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
}

struct FormatPlanCase {
  std::string file;
  std::vector<std::string> args;  // options before the file
  PointFormat from;
  PointFormat to;
  std::string output;  // empty: refused, with the error below
  std::string error;
};

TEST(CliFormatPlan, FormatsAndOutputNames) {
  using enum PointFormat;
  const FormatPlanCase cases[] = {
      // The default targets: .shp -> .gcp, .gcp -> point set, the others -> .gcp.
      {"roads.shp", {}, kShp, kGcp, "roads.gcp", ""},
      {"survey.gcp", {}, kGcp, kShp, "survey.shp", ""},
      {"d/survey.POINTS", {}, kPoints, kGcp, "d/survey.gcp", ""},
      {"survey.csv", {}, kCsv, kGcp, "survey.gcp", ""},
      {"scan.vrt", {}, kGdalXml, kGcp, "scan.gcp", ""},
      {"scan.tif.aux.xml", {}, kGdalXml, kGcp, "scan.tif.gcp", ""},
      {"scan.tif.AUX.XML", {"--to", "gdal"}, kGdalXml, kGdal, "scan.tif.gcps.txt", ""},
      // Every target's name, from the stem.
      {"roads.shp", {"--to", "points"}, kShp, kPoints, "roads.points", ""},
      {"survey.gcp", {"--to", "gdal"}, kGcp, kGdal, "survey.gcps.txt", ""},
      {"survey.gcp", {"--to", "odm"}, kGcp, kOdm, "survey.gcp_list.txt", ""},
      {"survey.gcp", {"--to", "csv"}, kGcp, kCsv, "survey.csv", ""},
      {"survey.gcps.txt", {"--from", "gdal", "--to", "points"}, kGdal, kPoints, "survey.points", ""},
      {"survey.GCPS.TXT", {"--from", "gdal"}, kGdal, kGcp, "survey.gcp", ""},
      {"gcp_list.txt", {"--from", "odm", "--to", "csv"}, kOdm, kCsv, "gcp_list.csv", ""},
      {"field.gcp_list.txt", {"--from", "odm", "--to", "shp"}, kOdm, kShp, "field.shp", ""},
      {"a.txt", {"--from", "gdal", "--to", "odm"}, kGdal, kOdm, "a.gcp_list.txt", ""},
      {"a.vrt", {"--from", "gdal", "--to", "gdal"}, kGdalXml, kGdal, "a.gcps.txt", ""},
      {"x.dat", {"--from", "csv", "-o", "out"}, kCsv, kGcp, "out/x.gcp", ""},
      {"dir/x.points", {"--to", "csv", "-o", "out/"}, kPoints, kCsv, "out/x.csv", ""},
      // --from decides over the extension.
      {"odd.csv", {"--from", "points"}, kPoints, kGcp, "odd.gcp", ""},
      // A file of another extension with --to gcp or --to shp, without --from: as before.
      {"pts.txt", {"--to", "shp"}, kGcp, kShp, "pts.shp", ""},
      {"roads.dat", {"--to", "gcp"}, kShp, kGcp, "roads.gcp", ""},
      // Refusals.
      {"list.txt", {}, kGcp, kShp, "", "a .txt file is read with --from gdal or --from odm"},
      {"list.TXT", {"--to", "points"}, kGcp, kShp, "", "a .txt file is read with --from gdal or --from odm"},
      {"x.dat", {}, kGcp, kShp, "", "not a file of a known format (.shp, .gcp, .points, .csv, .vrt, .xml); --from names its format"},
      {"x.dat", {"--to", "csv"}, kGcp, kShp, "", "not a file of a known format"},
      {"a.points", {"--to", "points"}, kGcp, kShp, "", "a QGIS points file is not converted to its own format (--to points)"},
      {"a.csv", {"--to", "csv"}, kGcp, kShp, "", "a CSV file is not converted to its own format (--to csv)"},
      {"a.txt", {"--from", "odm", "--to", "odm"}, kGcp, kShp, "", "an OpenDroneMap GCP list is not converted to its own format (--to odm)"},
      {"a.txt", {"--from", "gdal", "--to", "gdal"}, kGcp, kShp, "", "a GDAL option file is not converted to its own format (--to gdal)"},
      {"a.shp", {"--to", "shp"}, kGcp, kShp, "", "a shape file is not converted to its own format (--to shp)"},
      {"a.gcp", {"--from", "gcp", "--to", "gcp"}, kGcp, kShp, "", "a GCP file is not converted to its own format (--to gcp)"},
  };
  for (const FormatPlanCase& c : cases) {
    SCOPED_TRACE(c.file + " " + ::testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    args.push_back(c.file);
    const ParseResult parsed = ParseCommandLine(args);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const Job job = PlanFile(c.file, parsed.options);
    EXPECT_EQ(job.output, c.output);
    if (c.output.empty()) {
      EXPECT_NE(job.error.find(c.error), std::string::npos) << job.error;
      EXPECT_EQ(job.direction, Direction::kNone);
      EXPECT_TRUE(OutputsOf(job).empty());
      continue;
    }
    EXPECT_EQ(job.error, "");
    EXPECT_EQ(job.from, c.from);
    EXPECT_EQ(job.to, c.to);
  }
}

// The window's two directions stay named; the other pairs have none.
TEST(CliFormatPlan, DirectionOnlyForTheWindowsConversions) {
  Options options;
  EXPECT_EQ(PlanFile("a.shp", options).direction, Direction::kShapeToGcp);
  EXPECT_EQ(PlanFile("a.gcp", options).direction, Direction::kGcpToShape);
  EXPECT_EQ(PlanFile("a.points", options).direction, Direction::kNone);
  options.target = Target::kPoints;
  EXPECT_EQ(PlanFile("a.shp", options).direction, Direction::kNone);
}

// A point set written from a source that may state a coordinate system may get a .prj from it:
// the guards count it among the outputs. A .gcp or CSV source states none; --prj names the .prj
// once.
TEST(CliFormatPlan, FilesReadAndWritten) {
  Options options;
  options.target = Target::kShp;
  const std::vector<std::string> set = {"d/a.shp", "d/a.shx", "d/a.DBF"};
  const std::vector<std::string> setWithPrj = {"d/a.shp", "d/a.shx", "d/a.DBF", "d/a.prj"};
  for (const char* file : {"d/a.points", "d/a.vrt", "d/a.aux.xml"}) {
    SCOPED_TRACE(file);
    const Job job = PlanFile(file, options);
    EXPECT_EQ(InputsOf(job), std::vector<std::string>{file});
    EXPECT_EQ(OutputsOf(job), setWithPrj);
  }
  EXPECT_EQ(OutputsOf(PlanFile("d/a.csv", options)), set);
  EXPECT_EQ(OutputsOf(PlanFile("d/a.gcp", options)), set);
  options.from = PointFormat::kOdm;
  EXPECT_EQ(OutputsOf(PlanFile("d/a.txt", options)), setWithPrj);
  options.shape.prjPath = "utm.prj";
  EXPECT_EQ(OutputsOf(PlanFile("d/a.txt", options)), setWithPrj);

  Options toPoints;
  toPoints.target = Target::kPoints;
  const Job shape = PlanFile("d/a.shp", toPoints);
  EXPECT_EQ(InputsOf(shape), (std::vector<std::string>{"d/a.shp", "d/a.shx", "d/a.SHX"}));
  EXPECT_EQ(OutputsOf(shape), std::vector<std::string>{"d/a.points"});
  toPoints.target = Target::kOdm;
  EXPECT_EQ(OutputsOf(PlanFile("d/a.csv", toPoints)), std::vector<std::string>{"d/a.gcp_list.txt"});
}

}  // namespace
}  // namespace cli

namespace testing {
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
    std::vector<std::string> args = {"-v", "--to", trip.target};
    args.insert(args.end(), trip.there.begin(), trip.there.end());
    args.push_back("survey.gcp");
    const ProcessResult there = Run(args);
    ASSERT_EQ(there.exitCode, 0) << there.err;
    EXPECT_EQ(there.err, "");
    EXPECT_EQ(there.out.find("survey.gcp -> survey."), 0u) << there.out;
    if (*trip.dropped != '\0') EXPECT_NE(there.out.find(trip.dropped), std::string::npos) << there.out;
    else EXPECT_EQ(there.out.find(';'), std::string::npos) << there.out;

    args = {"--decimals", "9", "--to", "gcp", "-o", "back"};
    args.insert(args.end(), trip.back.begin(), trip.back.end());
    args.push_back(trip.written);
    const ProcessResult back = Run(args);
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(back.err, "");

    std::vector<Point> expected;
    std::uint64_t number = 0;
    for (Point p : original) {
      if (trip.onlyEnabled && !p.enabled) continue;
      p.name = trip.names ? p.name : std::to_string(++number);
      p.enabled = trip.flags ? p.enabled : true;
      p.z = trip.z ? p.z : 0;
      expected.push_back(p);
    }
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

  // A projection file that cannot be read fails the file before anything is written.
  r = Run({"--prj", "missing.prj", "--to", "gdal", "other.points", "-o", "back"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.find("lodrin-convert: other.points: Cannot read the projection file missing.prj"), 0u) << r.err;
  EXPECT_FALSE(Exists("back/other.gcps.txt"));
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
}  // namespace testing
}  // namespace lodrin
