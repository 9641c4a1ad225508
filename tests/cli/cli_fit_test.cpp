// lodrin-convert --fit run as a process: --max-residual on points moved by known distances, the
// report on stdout and its CSV against the fit of the library, the world file against GDAL's,
// the residual columns of a .points file, --report-only, the failures and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fit/PointFit.h"
#include "gcp/GcpFileSource.h"
#include "tests/cli/cli_test_support.h"
#include "tests/common/temp_dir.h"
#include "text/NumberText.h"

namespace lodrin::testing {
namespace {

namespace fs = std::filesystem;

struct GcpPoint {
  std::string name;
  bool enabled = true;
  double pixel = 0, line = 0, x = 0, y = 0;
};

// A similarity of (pixel, minus the line) with UTM-sized coordinates, which every method fits
// exactly: 0.5 map units per pixel, turned by about 11 degrees.
GcpPoint OnTheMap(std::string name, double pixel, double line) {
  const double a = 0.49, b = 0.1;
  return {std::move(name), true, pixel, line, 512000 + a * pixel + b * line, 6123000 + b * pixel - a * line};
}

// n points on a grid of 5 columns, named P01, P02, ...
std::vector<GcpPoint> Grid(int n) {
  std::vector<GcpPoint> points;
  for (int i = 0; i < n; ++i) {
    const std::string name = std::string(i + 1 < 10 ? "P0" : "P") + std::to_string(i + 1);
    points.push_back(OnTheMap(name, 100.0 + 850.0 * (i % 5) + 13.0 * (i / 5), 80.0 + 610.0 * (i / 5) + 7.0 * (i % 5)));
  }
  return points;
}

// The grid with a little of deterministic noise on every point, so that no fit is exact.
std::vector<GcpPoint> NoisyGrid(int n) {
  std::vector<GcpPoint> points = Grid(n);
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].x += 0.01 * static_cast<double>((i * 7) % 11) - 0.05;
    points[i].y += 0.01 * static_cast<double>((i * 5) % 13) - 0.06;
  }
  return points;
}

std::string GcpText(const std::vector<GcpPoint>& points) {
  std::string text;
  for (const GcpPoint& p : points)
    text += p.name + (p.enabled ? "\tYes\t" : "\tNo\t") + ShortestText(p.pixel) + "\t" + ShortestText(p.line) + "\t" +
            ShortestText(p.x) + "\t" + ShortestText(p.y) + "\t0\r\n";
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The fields of a CSV line as RFC 4180 has them (no line breaks inside quotes in these tests).
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

double Number(const std::string& text) { return StrToFloatDefault(text, std::nan("")); }

class CliFit : public ConvertProcessTest {
 protected:
  bool Exists(const std::string& name) const { return fs::exists(work_ / name); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The library's fit of a .gcp file in the work folder, on the numbers as the program reads them.
  FitResult LibraryFit(const std::string& name, const FitOptions& options) {
    GcpFileSource source(Work(name));
    EXPECT_TRUE(source.Open({true, false})) << source.Failure().status;
    std::vector<FitPoint> points;
    ControlPoint p;
    while (source.Next(p)) points.push_back({p.imageX, p.imageY, p.mapX, p.mapY, p.enabled});
    return FitPoints(points, options, name);
  }
};

// Three points moved by 5, 10 and 50 m are exactly the ones --max-residual disables, largest
// first, with every method; the output's flags and -v say so, and so does the report. Nothing
// is lost, so --strict does not refuse it.
TEST_F(CliFit, MaxResidualDisablesExactlyTheMovedPoints) {
  std::vector<GcpPoint> points = Grid(20);
  points[2].x += 5;                   // P03
  points[7].y -= 10;                  // P08
  points[14].x += 30;                 // P15: 50 m
  points[14].y += 40;
  WriteText(Work("survey.gcp"), GcpText(points));
  for (const char* method : {"helmert", "affine", "projective", "poly2", "poly3"}) {
    SCOPED_TRACE(method);
    const ProcessResult r = Run({"-v", "--strict", "--fit", method, "--max-residual", "1", "--to", "csv", "survey.gcp"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Lines(r.out).at(0), "survey.gcp -> survey.csv: 20 points; disabled by --max-residual: P15, P08, P03");
    EXPECT_NE(r.out.find("--max-residual 1 map units: disabled 3 points (P15, P08, P03); every used point is within it\n"),
              std::string::npos)
        << r.out;
    const std::vector<std::string> rows = Lines(ReadText(Work("survey.csv")));
    ASSERT_EQ(rows.size(), 21u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const std::vector<std::string> fields = CsvFields(rows[i]);
      const bool moved = fields[0] == "P03" || fields[0] == "P08" || fields[0] == "P15";
      EXPECT_EQ(fields[1], moved ? "0" : "1") << rows[i];
    }
    // In the report the three are marked, and the rest fit within the limit.
    for (const std::string& line : Lines(r.out)) {
      if (line.rfind("P03 ", 0) == 0 || line.rfind("P08 ", 0) == 0 || line.rfind("P15 ", 0) == 0) {
        EXPECT_TRUE(line.ends_with("  disabled by --max-residual")) << line;
      }
    }
    fs::remove(Work("survey.csv"));
  }
}

// The report CSV holds the library's numbers exactly, names quoted; the report on stdout has a
// line per point, the RMS errors and the transformation, and -q silences it.
TEST_F(CliFit, ReportAndItsCsvHoldTheLibrarysFit) {
  std::vector<GcpPoint> points = NoisyGrid(12);
  points[3].name = "A,\"4\"";
  points[5].enabled = false;
  WriteText(Work("survey.gcp"), GcpText(points));
  FitOptions options;
  options.method = FitMethod::kAffine;
  const FitResult fit = LibraryFit("survey.gcp", options);
  ASSERT_TRUE(fit.Succeeded()) << fit.failure;

  const ProcessResult r = Run({"--fit", "affine", "--report-only", "--report-csv", "report.csv", "survey.gcp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> rows = Lines(ReadText(Work("report.csv")));
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[0], "name,used,dx,dy,residual,dx_px,dy_px,residual_px");
  EXPECT_EQ(rows[4].rfind("\"A,\"\"4\"\"\",1,", 0), 0u) << rows[4];
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(rows[i + 1]);
    const std::vector<std::string> fields = CsvFields(rows[i + 1]);
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[0], points[i].name);
    EXPECT_EQ(fields[1], fit.enabled[i] ? "1" : "0");
    const PointResiduals& expected = fit.residuals[i];
    const double values[] = {expected.dx, expected.dy, expected.residual,
                             expected.dxPixels, expected.dyPixels, expected.residualPixels};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(Number(fields[k + 2]), values[k]) << "column " << k + 2;
  }
  EXPECT_EQ(rows[6].substr(0, 6), "P06,0,");

  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 2u + points.size() + 4u) << r.out;
  EXPECT_EQ(lines[0], "Fit of survey.gcp: affine, 11 of 12 points used");
  EXPECT_EQ(lines[1].rfind("name ", 0), 0u);
  EXPECT_EQ(lines[2].rfind("P01 ", 0), 0u);
  EXPECT_EQ(lines[7].rfind("P06 ", 0), 0u);
  EXPECT_NE(lines[7].find(" no "), std::string::npos) << lines[7];
  EXPECT_NE(r.out.find("\nRMS error: "), std::string::npos);
  EXPECT_NE(r.out.find("\nTransformation: pixel size X "), std::string::npos);
  EXPECT_NE(r.out.find("\nOutliers: residual above "), std::string::npos);
  for (const char* bad : {"nan", "inf", "e-", "e+"}) EXPECT_EQ(r.out.find(bad), std::string::npos) << bad;

  const ProcessResult quiet = Run({"-q", "--fit", "affine", "--report-only", "survey.gcp"});
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
}

// --report-only writes nothing, also where an output exists under --no-clobber, and reads a
// .points file without taking the target for its own format.
TEST_F(CliFit, ReportOnlyWritesNothing) {
  WriteText(Work("survey.gcp"), GcpText(NoisyGrid(12)));
  WriteText(Work("survey.shp"), "an earlier output");
  ProcessResult r = Run({"-v", "-n", "--fit", "poly2", "--report-only", "survey.gcp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Lines(r.out).at(0), "survey.gcp: 12 points, no output written (--report-only)");
  EXPECT_EQ(Lines(r.out).at(1), "Fit of survey.gcp: poly2, 12 of 12 points used");
  EXPECT_EQ(Files(), (std::vector<std::string>{"survey.gcp", "survey.shp"}));
  EXPECT_EQ(ReadText(Work("survey.shp")), "an earlier output");

  ASSERT_EQ(Run({"--to", "points", "survey.gcp"}).exitCode, 0);
  r = Run({"--fit", "affine", "--report-only", "--to", "points", "survey.points"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Files(), (std::vector<std::string>{"survey.gcp", "survey.points", "survey.shp"}));
}

// A .points file written with --fit carries each point's pixel residuals: dX, minus the line's
// (QGIS's dY points up) and their length; without --fit 0,0,0.
TEST_F(CliFit, PointsFileCarriesThePixelResiduals) {
  std::vector<GcpPoint> points = NoisyGrid(8);
  points[1].enabled = false;
  WriteText(Work("survey.gcp"), GcpText(points));
  FitOptions options;
  options.method = FitMethod::kProjective;
  const FitResult fit = LibraryFit("survey.gcp", options);
  ASSERT_TRUE(fit.Succeeded()) << fit.failure;
  ProcessResult r = Run({"-q", "--fit", "projective", "--to", "points", "survey.gcp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> lines = Lines(ReadText(Work("survey.points")));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual");
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(lines[i + 1]);
    const std::vector<std::string> fields = CsvFields(lines[i + 1]);
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[4], i == 1 ? "0" : "1");
    EXPECT_EQ(Number(fields[5]), fit.residuals[i].dxPixels);
    EXPECT_EQ(Number(fields[6]), 0.0 - fit.residuals[i].dyPixels);
    EXPECT_EQ(Number(fields[7]), fit.residuals[i].residualPixels);
    EXPECT_GT(Number(fields[7]), 0);
  }
  r = Run({"--to", "points", "survey.gcp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  lines = Lines(ReadText(Work("survey.points")));
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(lines[i].ends_with(",0,0,0")) << lines[i];
}

// The world file is GDAL's least-squares transformation of the same points, moved to the centre
// of the top-left pixel.
TEST_F(CliFit, WorldFileEqualsGdals) {
  if (RunProgram("/usr/bin/python3", {"-c", "from osgeo import gdal"}, work_, scratch_).exitCode != 0)
    GTEST_SKIP() << "GDAL's Python module is not installed";
  std::vector<GcpPoint> points = NoisyGrid(15);
  points[4].x += 3;  // one point off: the least squares matter
  WriteText(Work("survey.gcp"), GcpText(points));
  const ProcessResult r = Run({"-q", "--fit", "affine", "--world-file", "scan.tfw", "--report-only", "survey.gcp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(ReadText(Work("scan.tfw")));
  ASSERT_EQ(lines.size(), 6u);

  const char* script =
      "import sys\n"
      "from osgeo import gdal\n"
      "gcps = []\n"
      "for line in open(sys.argv[1]):\n"
      "    f = line.split('\\t')\n"
      "    gcps.append(gdal.GCP(float(f[4]), float(f[5]), 0, float(f[2]), float(f[3])))\n"
      "t = gdal.GCPsToGeoTransform(gcps)\n"
      "for v in (t[1], t[4], t[2], t[5], t[0] + 0.5 * t[1] + 0.5 * t[2], t[3] + 0.5 * t[4] + 0.5 * t[5]):\n"
      "    print(repr(v))\n";
  const ProcessResult gdal = RunProgram("/usr/bin/python3", {"-c", script, "survey.gcp"}, work_, scratch_);
  ASSERT_EQ(gdal.exitCode, 0) << gdal.err;
  const std::vector<std::string> expected = Lines(gdal.out);
  ASSERT_EQ(expected.size(), 6u) << gdal.out;
  for (std::size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const double ours = Number(lines[k]), theirs = Number(expected[k]);
    // The terms per pixel to 1e-12 map units, the centre's coordinates to 1e-6.
    EXPECT_NEAR(ours, theirs, k < 4 ? 1e-12 : 1e-6);
  }
}

// A fit that fails fails its file: exit status 1, the reason on stderr, no output, no report
// file, and no number that is not finite anywhere.
TEST_F(CliFit, FailuresWriteNothing) {
  std::vector<GcpPoint> line;
  for (int i = 0; i < 8; ++i) line.push_back(OnTheMap("L" + std::to_string(i), 10.0 * i, 20.0 * i));
  std::vector<GcpPoint> repeated = Grid(8);
  for (GcpPoint& p : repeated) p.pixel = 5, p.line = 7;
  std::vector<GcpPoint> four = Grid(4);
  std::vector<GcpPoint> mostlyOff = Grid(12);
  for (std::size_t i = 0; i < 9; ++i) mostlyOff[i].enabled = false;
  std::vector<GcpPoint> noImage = Grid(6);
  for (GcpPoint& p : noImage) p.pixel = 0, p.line = 0;
  struct Case {
    const char* what;
    std::vector<GcpPoint> points;
    const char* method;
    std::string error;  // the start of stderr
  };
  const Case cases[] = {
      {"too few", four, "poly2", "lodrin-convert: survey.gcp: poly2 needs at least 6 enabled points; survey.gcp has 4"},
      {"too few enabled", mostlyOff, "poly3", "lodrin-convert: survey.gcp: poly3 needs at least 10 enabled points; survey.gcp has 3"},
      {"on one line", line, "affine",
       "lodrin-convert: survey.gcp: Cannot fit the points of survey.gcp: the enabled points determine no affine "
       "transformation"},
      {"repeated image coordinates", repeated, "helmert",
       "lodrin-convert: survey.gcp: Cannot fit the points of survey.gcp: the enabled points determine no helmert "
       "transformation"},
      {"no image coordinates", noImage, "affine",
       "lodrin-convert: survey.gcp: Cannot fit the points of survey.gcp: every enabled point is at pixel 0, line 0 (no "
       "image coordinates)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(Work("survey.gcp"), GcpText(c.points));
    const ProcessResult r = Run({"--fit", c.method, "--to", "points", "--report-csv", "report.csv", "survey.gcp"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.out, "");
    for (const char* bad : {"nan", "inf"}) EXPECT_EQ(r.err.find(bad), std::string::npos) << r.err;
    EXPECT_EQ(Files(), std::vector<std::string>{"survey.gcp"});
  }
}

// The report CSV and the world file are outputs like the others: never over an input of the
// call, never over the conversion's own output; a shape set without its table's image
// coordinates is refused; usage errors end the call before anything is read.
TEST_F(CliFit, Refusals) {
  WriteText(Work("survey.gcp"), GcpText(NoisyGrid(6)));
  WriteText(Work("other.gcp"), GcpText(NoisyGrid(6)));
  const std::string before = ReadText(Work("survey.gcp"));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  };
  const Case cases[] = {
      {{"--fit", "affine", "--report-csv", "survey.gcp", "survey.gcp"}, 1,
       "lodrin-convert: survey.gcp: not converted: its output survey.gcp would overwrite the input file itself\n"},
      {{"--fit", "affine", "--report-only", "--world-file", "./survey.gcp", "survey.gcp"}, 1,
       "lodrin-convert: survey.gcp: not converted: its output ./survey.gcp would overwrite the input file itself\n"},
      {{"--fit", "affine", "--to", "csv", "--report-csv", "survey.csv", "survey.gcp"}, 1,
       "lodrin-convert: survey.gcp: not converted: its output survey.csv is named twice (by the conversion, --report-csv "
       "or --world-file)\n"},
      {{"--fit", "affine", "--report-csv", "r.csv", "--world-file", "r.csv", "survey.gcp"}, 1,
       "lodrin-convert: survey.gcp: not converted: its output r.csv is named twice (by the conversion, --report-csv or "
       "--world-file)\n"},
      {{"--fit", "affine", "--report-csv", "r.csv", "survey.gcp", "other.gcp"}, 2,
       "lodrin-convert: --report-csv names one file, which cannot serve 2 input files: convert them one by one\n"},
      {{"--max-residual", "2", "survey.gcp"}, 2, "lodrin-convert: --max-residual needs --fit METHOD\n"},
      {{"--fit", "poly3", "--world-file", "a.tfw", "survey.gcp"}, 2,
       "lodrin-convert: --world-file needs --fit helmert or --fit affine: a world file holds no poly3 transformation\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProcessResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Files(), (std::vector<std::string>{"other.gcp", "survey.gcp"}));
    EXPECT_EQ(ReadText(Work("survey.gcp")), before);
  }

  // --no-clobber keeps an existing report CSV as it keeps any output.
  WriteText(Work("r.csv"), "an earlier report");
  ProcessResult kept = Run({"-n", "--fit", "affine", "--report-only", "--report-csv", "r.csv", "survey.gcp"});
  EXPECT_EQ(kept.exitCode, 1);
  EXPECT_EQ(kept.err, "lodrin-convert: survey.gcp: not converted: its output r.csv already exists (--no-clobber)\n");
  EXPECT_EQ(kept.out, "");
  EXPECT_EQ(ReadText(Work("r.csv")), "an earlier report");
  kept = Run({"--fit", "affine", "--report-only", "--report-csv", "r.csv", "survey.gcp"});
  EXPECT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_EQ(ReadText(Work("r.csv")).rfind("name,used,", 0), 0u);

  // A shape set gives image coordinates only from its table, with --all-columns.
  ASSERT_EQ(Run({"--to", "shp", "--all-columns", "survey.gcp"}).exitCode, 0);
  ProcessResult r = Run({"--fit", "affine", "--report-only", "survey.shp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "lodrin-convert: survey.shp: --fit needs image coordinates, which a shape file set holds only in its "
            "table's IMAGE_X and IMAGE_Y fields: read them with --all-columns\n");
  r = Run({"--fit", "affine", "--all-columns", "--report-only", "survey.shp"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Lines(r.out).at(0), "Fit of survey.shp: affine, 6 of 6 points used");
}

}  // namespace
}  // namespace lodrin::testing
