// The fit's options on the command line and what lodrin-convert writes of a fit (the report on
// stdout, the report CSV, the world file), in-process from made-up fit results, so that the
// texts are checked on every platform the program is built for.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/cli_batch.h"
#include "app/cli/cli_options.h"
#include "app/cli/fit_report.h"
#include "text/NumberText.h"

namespace lodrin::cli {
namespace {

TEST(CliFitOptions, ValidCommandLines) {
  struct Case {
    std::vector<std::string> args;
    FitMethod method;
    double outlierSd;
    std::optional<double> maxResidual;
    bool pixels;
    bool reportOnly;
    std::string reportCsv, worldFile;
  };
  const Case cases[] = {
      {{"--fit", "affine", "a.gcp"}, FitMethod::kAffine, 2, std::nullopt, false, false, "", ""},
      {{"--fit=HELMERT", "a.gcp"}, FitMethod::kHelmert, 2, std::nullopt, false, false, "", ""},
      // The options of the fit may come before --fit.
      {{"--outlier-sd", "3.5", "--fit", "poly2", "a.gcp"}, FitMethod::kPoly2, 3.5, std::nullopt, false, false, "", ""},
      {{"--outlier-sd=0", "--fit", "poly3", "a.gcp"}, FitMethod::kPoly3, 0, std::nullopt, false, false, "", ""},
      {{"--fit", "projective", "--max-residual", "2.5", "a.gcp"}, FitMethod::kProjective, 2, 2.5, false, false, "", ""},
      {{"--fit", "affine", "--max-residual", "1e1px", "a.gcp"}, FitMethod::kAffine, 2, 10, true, false, "", ""},
      {{"--fit", "affine", "--max-residual", "0.5PX", "a.gcp"}, FitMethod::kAffine, 2, 0.5, true, false, "", ""},
      {{"--fit", "affine", "--report-only", "--report-csv", "r.csv", "--world-file", "scan.tfw", "a.gcp"},
       FitMethod::kAffine, 2, std::nullopt, false, true, "r.csv", "scan.tfw"},
      {{"--fit", "helmert", "--world-file=scan.jgw", "a.gcp"}, FitMethod::kHelmert, 2, std::nullopt, false, false, "",
       "scan.jgw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParseResult r = ParseCommandLine(c.args);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_TRUE(r.options.fit.has_value());
    EXPECT_EQ(r.options.fit->method, c.method);
    EXPECT_EQ(r.options.fit->outlierSd, c.outlierSd);
    EXPECT_EQ(r.options.fit->maxResidual, c.maxResidual);
    EXPECT_EQ(r.options.fit->maxResidualInPixels, c.pixels);
    EXPECT_EQ(r.options.reportOnly, c.reportOnly);
    EXPECT_EQ(r.options.reportCsv, c.reportCsv);
    EXPECT_EQ(r.options.worldFile, c.worldFile);
  }
  EXPECT_FALSE(ParseCommandLine({"a.gcp"}).options.fit.has_value());
}

TEST(CliFitOptions, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--fit", "cubic", "a.gcp"}, "--fit takes helmert, affine, poly2, poly3 or projective, not 'cubic'"},
      {{"--fit", "", "a.gcp"}, "--fit takes helmert, affine, poly2, poly3 or projective, not ''"},
      {{"a.gcp", "--fit"}, "--fit needs a value"},
      {{"--outlier-sd", "2", "a.gcp"}, "--outlier-sd needs --fit METHOD"},
      {{"--max-residual", "5", "a.gcp"}, "--max-residual needs --fit METHOD"},
      {{"--report-only", "a.gcp"}, "--report-only needs --fit METHOD"},
      {{"--report-csv", "r.csv", "a.gcp"}, "--report-csv needs --fit METHOD"},
      {{"--world-file", "a.tfw", "a.gcp"}, "--world-file needs --fit METHOD"},
      {{"--fit", "affine", "--report-only=1", "a.gcp"}, "--report-only takes no value"},
      {{"--fit", "affine", "--outlier-sd", "-1", "a.gcp"}, "--outlier-sd takes a number of 0 or more, not '-1'"},
      {{"--fit", "affine", "--outlier-sd", "2,5", "a.gcp"}, "--outlier-sd takes a number of 0 or more, not '2,5'"},
      {{"--fit", "affine", "--outlier-sd", "nan", "a.gcp"}, "--outlier-sd takes a number of 0 or more, not 'nan'"},
      {{"--fit", "affine", "--outlier-sd", "1e999", "a.gcp"}, "--outlier-sd takes a number of 0 or more, not '1e999'"},
      {{"--fit", "affine", "--outlier-sd", " 2", "a.gcp"}, "--outlier-sd takes a number of 0 or more, not ' 2'"},
      {{"--fit", "affine", "--max-residual", "0", "a.gcp"},
       "--max-residual takes a number above 0 in map units, or in pixels with px (2.5px), not '0'"},
      {{"--fit", "affine", "--max-residual", "-3px", "a.gcp"},
       "--max-residual takes a number above 0 in map units, or in pixels with px (2.5px), not '-3px'"},
      {{"--fit", "affine", "--max-residual", "px", "a.gcp"},
       "--max-residual takes a number above 0 in map units, or in pixels with px (2.5px), not 'px'"},
      {{"--fit", "affine", "--max-residual", "5m", "a.gcp"},
       "--max-residual takes a number above 0 in map units, or in pixels with px (2.5px), not '5m'"},
      {{"--fit", "affine", "--max-residual", "inf", "a.gcp"},
       "--max-residual takes a number above 0 in map units, or in pixels with px (2.5px), not 'inf'"},
      {{"--fit", "affine", "--report-csv", "", "a.gcp"}, "--report-csv needs a file name"},
      {{"--fit", "affine", "--world-file=", "a.gcp"}, "--world-file needs a file name"},
      {{"--fit", "poly2", "--world-file", "a.tfw", "a.gcp"},
       "--world-file needs --fit helmert or --fit affine: a world file holds no poly2 transformation"},
      {{"--fit", "projective", "--world-file", "a.tfw", "a.gcp"},
       "--world-file needs --fit helmert or --fit affine: a world file holds no projective transformation"},
      {{"--fit", "affine", "--report-csv", "r.csv", "a.gcp", "b.gcp"},
       "--report-csv names one file, which cannot serve 2 input files: convert them one by one"},
      {{"--fit", "affine", "--world-file", "a.tfw", "a.gcp", "b.gcp", "c.gcp"},
       "--world-file names one file, which cannot serve 3 input files: convert them one by one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(ParseCommandLine(c.args).error, c.error);
  }
}

// With --report-only there is no output, so that no target is refused and nothing is checked for
// --no-clobber; the report CSV and the world file are outputs like the others.
TEST(CliFitOptions, Planning) {
  ParseResult r = ParseCommandLine({"--fit", "affine", "--report-only", "--report-csv", "r.csv", "a.points"});
  ASSERT_TRUE(r.ok()) << r.error;
  Job job = PlanFile("a.points", r.options);
  EXPECT_EQ(job.error, "");
  EXPECT_EQ(job.output, "");
  EXPECT_EQ(OutputsOf(job), std::vector<std::string>{});
  EXPECT_EQ(AllOutputsOf(job), std::vector<std::string>{"r.csv"});
  // Without --report-only a .points file to .points is refused as before.
  r = ParseCommandLine({"--fit", "affine", "--to", "points", "--world-file", "a.tfw", "a.points"});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_NE(PlanFile("a.points", r.options).error, "");
  r = ParseCommandLine({"--fit", "affine", "--world-file", "a.tfw", "a.gcp"});
  job = PlanFile("a.gcp", r.options);
  EXPECT_EQ(job.output, "a.shp");
  EXPECT_EQ(AllOutputsOf(job), (std::vector<std::string>{"a.shp", "a.shx", "a.DBF", "a.tfw"}));
  // A shape set holds image coordinates only in its table.
  r = ParseCommandLine({"--fit", "affine", "a.shp"});
  EXPECT_EQ(PlanFile("a.shp", r.options).error,
            "--fit needs image coordinates, which a shape file set holds only in its table's IMAGE_X and IMAGE_Y "
            "fields: read them with --all-columns");
  r = ParseCommandLine({"--fit", "affine", "--all-columns", "a.shp"});
  EXPECT_EQ(PlanFile("a.shp", r.options).error, "");
}

// A fit of four points by hand: one far off (an outlier), one disabled by --max-residual, and
// numbers whose rounding shows the rule.
FitResult MadeUpFit() {
  FitResult fit;
  fit.method = FitMethod::kAffine;
  fit.used = 3;
  fit.residuals = {
      {0.01234, -0.00004, 0.0123400648, 0.1, -0.2, 0.2236067977},
      {-0.5, 0.25, 0.5590169944, -5, 2.5, 5.5901699437},
      {0.00001, 0, 0.00001, 0, 0, 0},
      {50, -1234567.125, 1234567.126, 500, -12345671.25, 12345671.26},
  };
  fit.enabled = {true, true, true, false};
  fit.outlier = {false, true, false, false};
  fit.disabled = {3};
  fit.limitMet = true;
  fit.rms = 0.3233;
  fit.rmsPixels = 3.2;
  fit.outlierThreshold = 0.45678;
  fit.transform = GeoTransform{512345.25, 0.5, 0, 6123456.5, 0, -0.5};
  return fit;
}

const std::vector<std::string> kNames = {"P1", "a \"long\",name", "C", "D\n"};

TEST(CliFitReport, TableAndSummary) {
  FitOptions options;
  options.maxResidual = 100;
  const std::string text = FitReportText("survey.gcp", MadeUpFit(), kNames, options);
  std::istringstream lines(text);
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  ASSERT_EQ(all.size(), 11u) << text;
  EXPECT_EQ(all[0], "Fit of survey.gcp: affine, 3 of 4 points used");
  // Map units: 4 significant digits of the RMS error 0.3233 give 4 decimals; pixels (3.2): 3.
  // A value that rounds to zero loses its sign; the far point shows all its digits.
  EXPECT_EQ(all[1], "name           used       dx             dy      residual    dx_px          dy_px   residual_px");
  EXPECT_EQ(all[2], "P1             yes    0.0123         0.0000        0.0123    0.100         -0.200         0.224");
  EXPECT_EQ(all[3], "a \"long\",name  yes   -0.5000         0.2500        0.5590   -5.000          2.500         5.590  outlier");
  EXPECT_EQ(all[4], "C              yes    0.0000         0.0000        0.0000    0.000          0.000         0.000");
  EXPECT_EQ(all[5], "D?             no    50.0000  -1234567.1250  1234567.1260  500.000  -12345671.250  12345671.260  "
                    "disabled by --max-residual");
  EXPECT_EQ(all[6], "dx, dy, residual in map units, dx_px, dy_px, residual_px in pixels; fitted minus measured");
  EXPECT_EQ(all[7], "RMS error: 0.3233 map units, 3.200 pixels");
  EXPECT_EQ(all[8], "Transformation: pixel size X 0.5, Y 0.5 map units; rotation 0 degrees; top-left corner X 512345.25, "
                    "Y 6123456.5");
  EXPECT_EQ(all[9], "Outliers: residual above 0.4568 map units (mean + 2 standard deviations of the used points' "
                    "residuals): 1 point (a \"long\",name)");
  EXPECT_EQ(all[10], "--max-residual 100 map units: disabled 1 point (D?); every used point is within it");
  EXPECT_EQ(text.find("nan"), std::string::npos);
}

// The terms keep 10 significant digits however small they are: a scan georeferenced in
// degrees has a pixel size of some millionths.
TEST(CliFitReport, SmallTermsKeepTheirDigits) {
  FitResult fit = MadeUpFit();
  fit.transform = GeoTransform{13.40512345678, 0.000005957123456, 0, 52.5204567891, 0, -0.00000012345678912};
  const std::string text = FitReportText("scan.points", fit, kNames, FitOptions{});
  EXPECT_NE(text.find("Transformation: pixel size X 0.000005957123456, Y 0.0000001234567891 map units; rotation 0 "
                      "degrees; top-left corner X 13.40512346, Y 52.52045679\n"),
            std::string::npos)
      << text;
}

// What the summary says of each method and of --max-residual, in turn.
TEST(CliFitReport, SummaryLines) {
  struct Case {
    const char* what;
    FitMethod method;
    bool transform;
    std::optional<double> maxResidual;
    bool pixels;
    bool limitMet;
    std::vector<std::size_t> disabled;
    const char* expected;  // a text the report must hold
    const char* absent;        // a text it must not hold ("" for none)
  };
  const Case cases[] = {
      {"poly3 has no transformation line", FitMethod::kPoly3, false, std::nullopt, false, true, {}, "Fit of f: poly3, 3 of 4 points used\n",
       "Transformation"},
      {"no --max-residual, no line of it", FitMethod::kAffine, true, std::nullopt, false, true, {}, "Outliers: ", "--max-residual"},
      {"nothing disabled", FitMethod::kHelmert, true, 5, false, true, {}, "--max-residual 5 map units: no point disabled; every used point is within it\n", ""},
      {"limit in pixels, not met", FitMethod::kProjective, false, 0.125, true, false, {3},
       "--max-residual 0.125 pixels: disabled 1 point (D?); not met: 2 points used still above it, and no more can be "
       "disabled\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FitResult fit = MadeUpFit();
    fit.method = c.method;
    if (!c.transform) fit.transform.reset();
    fit.limitMet = c.limitMet;
    fit.disabled = c.disabled;
    FitOptions options;
    options.method = c.method;
    options.maxResidual = c.maxResidual;
    options.maxResidualInPixels = c.pixels;
    const std::string text = FitReportText("f", fit, kNames, options);
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    if (*c.absent != '\0') {
      EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
    }
  }
}

// The rule of the rounding over magnitudes: 4 significant digits of the RMS error, 0 to 9 decimals.
TEST(CliFitReport, DecimalsFollowTheRmsError) {
  struct Case {
    double rms;
    const char* line;
  };
  const Case cases[] = {
      {1234.56, "RMS error: 1235 map units"}, {12.345, "RMS error: 12.35 map units"},
      {0.00012346, "RMS error: 0.0001235 map units"}, {1e-12, "RMS error: 0.000000000 map units"},
      {0, "RMS error: 0.000000000 map units"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rms);
    FitResult fit = MadeUpFit();
    fit.rms = c.rms;
    const std::string text = FitReportText("f", fit, kNames, FitOptions{});
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
  }
}

TEST(CliFitReport, CsvHoldsTheShortestExactNumbers) {
  const FitResult fit = MadeUpFit();
  const std::string csv = FitReportCsv(fit, kNames);
  EXPECT_EQ(csv.substr(0, csv.find('\n') + 1), "name,used,dx,dy,residual,dx_px,dy_px,residual_px\r\n");
  EXPECT_NE(csv.find("\r\n\"a \"\"long\"\",name\",1,-0.5,0.25,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\n\"D\n\",0,50,-1234567.125,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\nC,1,0.00001,0,0.00001,0,0,0\r\n"), std::string::npos) << csv;
  // Every number reads back as the fit's own.
  const std::string p1 = "P1,1,0.01234,-0.00004,0.0123400648,0.1,-0.2,0.2236067977\r\n";
  EXPECT_NE(csv.find("\r\n" + p1), std::string::npos) << csv;
}

// An RFC 4180 reader: records end at a line break outside quotes (CR LF, or CR or LF alone, as
// lenient readers take them), a quoted field's "" is one quote; a quote inside an unquoted
// field, or text after a quoted field's closing quote, makes the text no CSV (nullopt).
std::optional<std::vector<std::vector<std::string>>> ReadCsv(std::string_view text) {
  const auto endsField = [&](std::size_t at) { return text[at] == ',' || text[at] == '\r' || text[at] == '\n'; };
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::size_t i = 0;
  while (i < text.size()) {
    std::string field;
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i >= text.size()) return std::nullopt;  // a quote left open
        if (text[i] != '"') {
          field += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      if (i < text.size() && !endsField(i)) return std::nullopt;
    }
    for (; i < text.size() && !endsField(i); ++i) {
      if (text[i] == '"') return std::nullopt;
      field += text[i];
    }
    record.push_back(std::move(field));
    if (i < text.size() && text[i] == ',') {
      ++i;
      if (i == text.size()) record.emplace_back();  // an empty last field
      if (i < text.size()) continue;
    } else if (i < text.size()) {
      i += text.compare(i, 2, "\r\n") == 0 ? 2 : 1;
    }
    records.push_back(std::move(record));
    record.clear();
  }
  return records;
}

// Each name that holds a separator, a quote, a line break or byte 26 is quoted: every row reads
// back with its 8 fields and its name as it was.
TEST(CliFitReport, CsvNamesReadBackWhole) {
  const std::vector<std::string> names = {
      "a,b", "\"quoted\" start", "inner \"quote\"", "CR\rLF", "LF\nonly", "CR LF\r\nboth", "end\x1a", "plain",
  };
  FitResult fit = MadeUpFit();
  fit.residuals.resize(names.size(), fit.residuals[2]);
  fit.enabled.resize(names.size(), true);
  fit.outlier.resize(names.size(), false);
  const std::string csv = FitReportCsv(fit, names);
  const auto records = ReadCsv(csv);
  ASSERT_TRUE(records.has_value()) << csv;
  ASSERT_EQ(records->size(), names.size() + 1) << csv;
  for (std::size_t i = 0; i < records->size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ((*records)[i].size(), 8u) << csv;
    if (i > 0) {
      EXPECT_EQ((*records)[i][0], names[i - 1]);
    }
  }
  // Byte 26 is quoted too, as the CSV writer of points quotes it.
  EXPECT_NE(csv.find("\r\n\"end\x1a\","), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\nplain,"), std::string::npos) << csv;
}

TEST(CliFitReport, WorldFileLines) {
  // A rotated transformation: the centre of the top-left pixel is half a pixel and half a line
  // in from the corner.
  const GeoTransform t = {1000, 2, 0.5, 5000, 0.25, -3};
  EXPECT_EQ(WorldFileText(t), "2\n0.25\n0.5\n-3\n1001.25\n4998.625\n");
}

}  // namespace
}  // namespace lodrin::cli
