// lodrin-convert's choice of formats, in-process: the options --to, --from, --image and --crs,
// and the planning of each file (its formats, its output's name, the refusals, the files read
// and written).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/cli_batch.h"
#include "app/cli/cli_options.h"

namespace lodrin {
namespace cli {
namespace {

// Checks the choice of formats without starting a process or creating files. Rows of arguments go
// through ParseCommandLine, which yields options or an error text, and PlanFile then combines a
// file name with those options into a Job. The Job holds either an output name with its pair of
// formats or the reason for a refusal, and InputsOf and OutputsOf turn it into lists of paths. The
// tests share no state, and a parsed result must be ok before its options are planned.
struct FormatOptionCase {
  // The arguments start after the program's name, so the first element is already an option or a
  // file.
  std::vector<std::string> args;
  // nullopt means that --to was not given. The parser leaves it so, and the default target is
  // chosen in PlanFile, where the source format is known.
  std::optional<PointFormat> target;
  std::optional<PointFormat> from;
  // Empty stands for an option that was not given. This is unambiguous because an empty --image=
  // or --crs= is refused while parsing.
  std::string image;
  std::string crs;
};

// A value may follow as its own argument, after an equals sign, or joined to the short option as
// in -tGDAL. Format names ignore case, and a repeated option takes its last value: --from csv
// --from gcp gives kGcp. Image and CRS texts are kept as typed, spaces included.
TEST(CliFormatOptions, ToFromImageAndCrs) {
  using enum PointFormat;
  const FormatOptionCase cases[] = {
      {{"a.gcp"}, std::nullopt, std::nullopt, "", ""},
      {{"--to", "points", "a.gcp"}, PointFormat::kPoints, std::nullopt, "", ""},
      {{"-tGDAL", "a.gcp"}, PointFormat::kGdal, std::nullopt, "", ""},
      {{"--to=odm", "--image", "IMG_0012.JPG", "a.gcp"}, PointFormat::kOdm, std::nullopt, "IMG_0012.JPG", ""},
      {{"-t", "Csv", "a.gcp"}, PointFormat::kCsv, std::nullopt, "", ""},
      {{"--from", "odm", "list.txt"}, std::nullopt, kOdm, "", ""},
      {{"--from=GDAL", "x.txt"}, std::nullopt, kGdal, "", ""},
      {{"--from", "points", "--to", "shp", "x"}, PointFormat::kShp, kPoints, "", ""},
      {{"--from", "csv", "--from", "gcp", "x"}, std::nullopt, kGcp, "", ""},
      {{"--from=shp", "x.dat"}, std::nullopt, kShp, "", ""},
      {{"--crs", "EPSG:32633", "--to", "odm", "a.gcp"}, PointFormat::kOdm, std::nullopt, "", "EPSG:32633"},
      {{"--crs=WGS84 UTM 33N", "a.gcp"}, std::nullopt, std::nullopt, "", "WGS84 UTM 33N"},
      {{"--crs", "+proj=utm +zone=33 +datum=WGS84", "a.gcp"}, std::nullopt, std::nullopt, "",
       "+proj=utm +zone=33 +datum=WGS84"},
      {{"--image=a b.tif", "a.gcp"}, std::nullopt, std::nullopt, "a b.tif", ""},
  };
  for (const FormatOptionCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParseResult r = ParseCommandLine(c.args);
    // ASSERT ends the whole test at the first row that does not parse, so the options of a failed
    // parse are not compared.
    ASSERT_TRUE(r.ok()) << r.error;
    // Both sides are optionals, so a default filled in by the parser would fail the rows that
    // expect nullopt.
    EXPECT_EQ(r.options.target, c.target);
    EXPECT_EQ(r.options.from, c.from);
    EXPECT_EQ(r.options.image, c.image);
    EXPECT_EQ(r.options.crs, c.crs);
  }
}

// These mistakes stop the command line itself, before a file is planned. A missing value and an
// empty one differ: a trailing --from needs a value, while --from= has the value '' and is refused
// as an unknown format.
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
    // The expected text may be any part of the message, which lets the last two --crs rows give
    // only its beginning.
    EXPECT_NE(r.error.find(error), std::string::npos) << r.error;
  }
}

// The alternatives are matched as one string, so their order and separators in the usage text
// count too.
TEST(CliFormatOptions, UsageTextNamesTheFormatOptions) {
  const std::string text = UsageText();
  for (const char* part : {"--to gcp|shp|points|gdal|odm|csv", "--from gcp|shp|points|gdal|odm|csv", "--image NAME",
                           "--crs TEXT", ".gcps.txt", ".gcp_list.txt", ".points", ".vrt", "--prj FILE"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
}

struct FormatPlanCase {
  std::string file;
  std::vector<std::string> args;  // options before the file
  // The format the file is really read as, which can differ from the option: a.vrt with --from
  // gdal is planned as kGdalXml. In refused rows both formats are fillers and are not compared.
  PointFormat from;
  PointFormat to;
  std::string output;  // empty: refused, with the error below
  std::string error;
};

// The output name is the input's stem plus the target's extension, and -o replaces the directory.
// survey.gcps.txt loses its double extension and gives survey.points, but gcp_list.txt has no stem
// before gcp_list and loses only .txt. An image adds its own stem when a list is read for it:
// sub/IMG 7.tif adds .IMG 7, and the * and ? of a*b?.jpg become underscores.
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
      // A name that is nothing but the double extension loses only its last extension.
      {".aux.xml", {}, kGdalXml, kGcp, ".aux.gcp", ""},
      {"d/.AUX.XML", {"--to", "csv"}, kGdalXml, kCsv, "d/.AUX.csv", ""},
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
      // An OpenDroneMap list read for one image: the output names the image, so that the runs
      // over a list's images keep one file each.
      {"gcp_list.txt", {"--from", "odm", "--image", "DJI_0022.JPG"}, kOdm, kGcp, "gcp_list.DJI_0022.gcp", ""},
      {"d/gcp_list.txt", {"--from", "odm", "--image", "sub/IMG 7.tif", "--to", "csv"}, kOdm, kCsv,
       "d/gcp_list.IMG 7.csv", ""},
      {"d/gcp_list.txt", {"--from", "odm", "--image", "a*b?.jpg", "--to", "shp"}, kOdm, kShp, "d/gcp_list.a_b_.shp", ""},
      // --image names the image of an OpenDroneMap target, not a part of the input.
      {"survey.gcp", {"--to", "odm", "--image", "DJI_0022.JPG"}, kGcp, kOdm, "survey.gcp_list.txt", ""},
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
    // The refusals in this table come from planning, so their command lines must parse as well.
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const Job job = PlanFile(c.file, parsed.options);
    // Compared before the branch, so a refused job must also have an empty output name.
    EXPECT_EQ(job.output, c.output);
    if (c.output.empty()) {
      EXPECT_NE(job.error.find(c.error), std::string::npos) << job.error;
      EXPECT_EQ(job.direction, Direction::kNone);
      // A refused job must list no outputs, not even a name it would have had.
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
  // The target here is .gcp, as for a.shp, yet there is no direction: the pair decides, not the
  // target alone. Refused jobs have kNone too, so kNone does not mean a refusal.
  EXPECT_EQ(PlanFile("a.points", options).direction, Direction::kNone);
  options.target = PointFormat::kPoints;
  EXPECT_EQ(PlanFile("a.shp", options).direction, Direction::kNone);
}

// A point set written from a source that may state a coordinate system may get a .prj from it:
// the guards count it among the outputs. A .gcp or CSV source states none; --prj names the .prj
// once.
TEST(CliFormatPlan, FilesReadAndWritten) {
  Options options;
  options.target = PointFormat::kShp;
  // The lists are compared as exact strings in order, including the upper-case .DBF.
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
  // This stays set for the plans below and would override the extensions of the .csv and .gcp
  // files, so those are checked first. Without it the .txt file would be refused and have no
  // outputs.
  options.from = PointFormat::kOdm;
  EXPECT_EQ(OutputsOf(PlanFile("d/a.txt", options)), setWithPrj);
  options.shape.prjPath = "utm.prj";
  // The source and --prj both call for a .prj here, and it is listed once under the output's stem;
  // utm.prj is not an output.
  EXPECT_EQ(OutputsOf(PlanFile("d/a.txt", options)), setWithPrj);

  // Fresh options, because the earlier ones now carry a source format and a projection file.
  Options toPoints;
  toPoints.target = PointFormat::kPoints;
  const Job shape = PlanFile("d/a.shp", toPoints);
  // Both spellings of the index file count as read.
  EXPECT_EQ(InputsOf(shape), (std::vector<std::string>{"d/a.shp", "d/a.shx", "d/a.SHX"}));
  EXPECT_EQ(OutputsOf(shape), std::vector<std::string>{"d/a.points"});
  toPoints.target = PointFormat::kOdm;
  // No image is set, yet the job is planned with its output: PlanFile does not refuse an
  // OpenDroneMap target for lacking one.
  EXPECT_EQ(OutputsOf(PlanFile("d/a.csv", toPoints)), std::vector<std::string>{"d/a.gcp_list.txt"});
}

}  // namespace
}  // namespace cli
}  // namespace lodrin
