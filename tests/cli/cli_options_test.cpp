// The option parser, the planning of each file and the progress bar, in-process.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/cli_batch.h"
#include "app/cli/cli_options.h"
#include "app/cli/progress.h"

namespace lodrin::cli {
namespace {

// Checks the command-line front end without starting the program: argument lists become options,
// options and a file name become a job, and progress updates become text. The parser and planner
// tests are tables, run row by row under a trace that names the failing row. A row's expected
// values are complete, so an option that leaks into another field fails too. The progress tests
// draw into a temporary file and compare it character for character. One of them installs an
// observer that outlives a single bar, so it has to be taken out again before the test ends.
struct ValidCase {
  std::vector<std::string> args;
  Verbosity verbosity;
  // Stays nullopt unless --to or -t is given, which leaves the direction to the file's extension.
  std::optional<PointFormat> target;
  std::string outputDir;
  bool allTypes;
  // The rows without --decimals expect 3, the default.
  int decimals;
  bool noClobber;
  std::vector<std::string> files;
};

TEST(CliOptions, ValidCommandLines) {
  using enum Verbosity;
  // Short options may share one dash. In "-vno" "out" the letters v and n are switches and o takes
  // the next argument, while in "-qoout" o takes the rest of its own argument. Format names match
  // in any letter case, and options may stand before or after the files.
  const ValidCase cases[] = {
      {{"a.shp"}, kNormal, std::nullopt, "", false, 3, false, {"a.shp"}},
      {{"a.shp", "b.GCP", "c"}, kNormal, std::nullopt, "", false, 3, false, {"a.shp", "b.GCP", "c"}},
      {{"-v", "a.shp"}, kVerbose, std::nullopt, "", false, 3, false, {"a.shp"}},
      {{"a.shp", "--quiet"}, kQuiet, std::nullopt, "", false, 3, false, {"a.shp"}},
      {{"--to", "gcp", "x.dat"}, kNormal, PointFormat::kGcp, "", false, 3, false, {"x.dat"}},
      {{"--to=SHP", "x.txt"}, kNormal, PointFormat::kShp, "", false, 3, false, {"x.txt"}},
      {{"-tshp", "x"}, kNormal, PointFormat::kShp, "", false, 3, false, {"x"}},
      {{"-t", "Gcp", "x"}, kNormal, PointFormat::kGcp, "", false, 3, false, {"x"}},
      {{"-o", "out", "a.shp"}, kNormal, std::nullopt, "out", false, 3, false, {"a.shp"}},
      {{"--output-dir=out dir", "a.shp"}, kNormal, std::nullopt, "out dir", false, 3, false, {"a.shp"}},
      {{"-vo", "out", "a.shp"}, kVerbose, std::nullopt, "out", false, 3, false, {"a.shp"}},
      {{"-qoout", "a.shp"}, kQuiet, std::nullopt, "out", false, 3, false, {"a.shp"}},
      {{"--all-types", "--decimals", "0", "a.shp"}, kNormal, std::nullopt, "", true, 0, false, {"a.shp"}},
      {{"--decimals=9", "a.shp"}, kNormal, std::nullopt, "", false, 9, false, {"a.shp"}},
      // A repeated option takes its last value.
      {{"--decimals=1", "--decimals=5", "-o", "x", "-o", "y", "a"}, kNormal, std::nullopt, "y", false, 5, false, {"a"}},
      // After "--" everything is a file, also names that look like options; "-" is a name.
      {{"--", "-v", "--help"}, kNormal, std::nullopt, "", false, 3, false, {"-v", "--help"}},
      {{"-", "a.gcp"}, kNormal, std::nullopt, "", false, 3, false, {"-", "a.gcp"}},
      {{"-n", "a.gcp"}, kNormal, std::nullopt, "", false, 3, true, {"a.gcp"}},
      {{"a.shp", "--no-clobber", "b.gcp"}, kNormal, std::nullopt, "", false, 3, true, {"a.shp", "b.gcp"}},
      {{"-vno", "out", "a.shp"}, kVerbose, std::nullopt, "out", false, 3, true, {"a.shp"}},
  };
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParseResult r = ParseCommandLine(c.args);
    // The message is printed on failure, and the test stops here because the options of a failed
    // parse say nothing about the row.
    ASSERT_TRUE(r.ok()) << r.error;
    // No row asks for help or version. This also keeps -v (verbose) apart from -V (version), which
    // differ only in letter case.
    EXPECT_FALSE(r.options.help);
    EXPECT_FALSE(r.options.version);
    EXPECT_EQ(r.options.verbosity, c.verbosity);
    EXPECT_EQ(r.options.target, c.target);
    EXPECT_EQ(r.options.outputDir, c.outputDir);
    EXPECT_EQ(r.options.allTypes, c.allTypes);
    EXPECT_EQ(r.options.gcp.decimals, c.decimals);
    EXPECT_EQ(r.options.noClobber, c.noClobber);
    // The order counts as well: files are compared in the order of the command line.
    EXPECT_EQ(r.options.files, c.files);
  }
}

// The options that say what the outputs hold fill the one format value of their side;
// --all-columns fills both.
TEST(CliOptions, FormatOptionsFillTheFormatOfTheirSide) {
  // The defaults come first, so that the values checked further down can only stem from the
  // options given there.
  const ParseResult plain = ParseCommandLine({"a.shp"});
  ASSERT_TRUE(plain.ok());
  EXPECT_TRUE(plain.options.gcp.nameField.empty());
  EXPECT_FALSE(plain.options.gcp.tableColumns);
  EXPECT_FALSE(plain.options.shape.keepNames || plain.options.shape.z || plain.options.shape.allColumns);
  EXPECT_TRUE(plain.options.shape.prjPath.empty());
  EXPECT_FALSE(plain.options.strict);

  // The arguments arrive already split, so the space in "wgs 84.prj" is part of the value. Both
  // ways of giving a value, as the next argument and after "=", are mixed here.
  const ParseResult r = ParseCommandLine({"--name-field", "ID", "--keep-names", "--z", "--all-columns",
                                          "--prj=wgs 84.prj", "--strict", "--decimals=6", "a.gcp"});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.options.gcp.nameField, "ID");
  EXPECT_EQ(r.options.gcp.decimals, 6);
  // No other option of this command line asks for table columns, so --all-columns alone must have
  // set this and shape.allColumns.
  EXPECT_TRUE(r.options.gcp.tableColumns);
  EXPECT_TRUE(r.options.shape.keepNames);
  EXPECT_TRUE(r.options.shape.z);
  EXPECT_TRUE(r.options.shape.allColumns);
  EXPECT_EQ(r.options.shape.prjPath, "wgs 84.prj");
  EXPECT_TRUE(r.options.strict);
  EXPECT_EQ(r.options.files, std::vector<std::string>{"a.gcp"});
}

// --decimals-z sets the decimals of MapZ alone, 0 to 9; without it MapZ follows --decimals.
TEST(CliOptions, DecimalsOfZ) {
  struct Case {
    std::vector<std::string> args;
    int decimals;
    // Empty means that the option was not given, which differs from 0, a valid number of decimals.
    std::optional<int> decimalsZ;
  };
  // The two rows with 7 and 2 give the same options in both orders: neither option may overwrite
  // the other, whichever comes last.
  const Case cases[] = {
      {{"a.shp"}, 3, std::nullopt},
      {{"--decimals", "6", "a.shp"}, 6, std::nullopt},
      {{"--decimals-z", "0", "a.shp"}, 3, 0},
      {{"--decimals-z=9", "a.shp"}, 3, 9},
      {{"--decimals=7", "--decimals-z=2", "a.shp"}, 7, 2},
      {{"--decimals-z=2", "--decimals=7", "a.shp"}, 7, 2},
      {{"--decimals-z=1", "--decimals-z", "4", "a.shp"}, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParseResult r = ParseCommandLine(c.args);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.options.gcp.decimals, c.decimals);
    // An empty optional equals only another empty one, so a parser that filled in 3 as a fallback
    // would fail the first row.
    EXPECT_EQ(r.options.gcp.decimalsZ, c.decimalsZ);
  }
}

// Asking for help or the version lifts the demand for an input file, which otherwise ends in "no
// input file". A file before -h does no harm.
TEST(CliOptions, HelpAndVersionNeedNoFile) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"a.shp", "-h"}}) {
    const ParseResult r = ParseCommandLine(args);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.options.help);
  }
  for (const auto& args : std::vector<std::vector<std::string>>{{"--version"}, {"-V"}}) {
    const ParseResult r = ParseCommandLine(args);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.options.version);
  }
}

struct ErrorCase {
  std::vector<std::string> args;
  // A part of the message is enough, so the wording around it can change without touching the
  // table.
  std::string errorPart;
};

TEST(CliOptions, UsageErrors) {
  // An unknown letter in a group is named alone: "-vx" complains about '-x'. A missing value is
  // reported differently from an empty one: "--to" at the end needs a value, while "--to=" has the
  // value '' and fails the check of its content. "-1" after --decimals is taken as the value, not
  // as an option, so the range message appears.
  const ErrorCase cases[] = {
      {{}, "no input file"},
      {{"-v"}, "no input file"},
      {{"--bogus", "a.shp"}, "unknown option '--bogus'"},
      {{"-x", "a.shp"}, "unknown option '-x'"},
      {{"-vx", "a.shp"}, "unknown option '-x'"},
      {{"a.shp", "--to"}, "--to needs a value"},
      {{"a.shp", "-t"}, "--to (-t) needs a value"},
      {{"a.shp", "-o"}, "--output-dir (-o) needs a value"},
      {{"--to", "txt", "a.shp"}, "--to takes gcp, shp, points, gdal, odm or csv, not 'txt'"},
      {{"--to=", "a.shp"}, "--to takes gcp, shp, points, gdal, odm or csv, not ''"},
      {{"--output-dir=", "a.shp"}, "--output-dir needs a folder name"},
      {{"--decimals", "10", "a.shp"}, "--decimals takes a number from 0 to 9"},
      {{"--decimals", "-1", "a.shp"}, "--decimals takes a number from 0 to 9"},
      {{"--decimals", "x", "a.shp"}, "--decimals takes a number from 0 to 9"},
      {{"--decimals=", "a.shp"}, "--decimals takes a number from 0 to 9"},
      {{"--decimals-z", "10", "a.shp"}, "--decimals-z takes a number from 0 to 9, not '10'"},
      {{"--decimals-z", "-1", "a.shp"}, "--decimals-z takes a number from 0 to 9, not '-1'"},
      {{"--decimals-z=x", "a.shp"}, "--decimals-z takes a number from 0 to 9, not 'x'"},
      {{"--decimals-z=", "a.shp"}, "--decimals-z takes a number from 0 to 9, not ''"},
      {{"a.shp", "--decimals-z"}, "--decimals-z needs a value"},
      {{"--quiet=1", "a.shp"}, "--quiet takes no value"},
      {{"--all-types=yes", "a.shp"}, "--all-types takes no value"},
      {{"--no-clobber=1", "a.shp"}, "--no-clobber takes no value"},
      {{"--name-field", "", "a.shp"}, "--name-field needs a field name"},
      {{"--name-field"}, "--name-field needs a value"},
      {{"--prj=", "a.gcp"}, "--prj needs a file name"},
      {{"--z=1", "a.gcp"}, "--z takes no value"},
      {{"--strict=yes", "a.gcp"}, "--strict takes no value"},
      {{"-n"}, "no input file"},
      {{"-q", "-v", "a.shp"}, "--quiet and --verbose exclude each other"},
      {{"--verbose", "a.shp", "--quiet", "--quiet"}, "--quiet and --verbose exclude each other"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParseResult r = ParseCommandLine(c.args);
    EXPECT_FALSE(r.ok());
    // The whole message is printed on a mismatch, since find alone would only show a position.
    EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
  }
}

TEST(CliOptions, UsageTextNamesEveryOption) {
  const std::string text = UsageText();
  // The list is kept by hand, so a new option needs an entry here as well as in the parser. The
  // last entry is no option but a phrase that the text must also contain.
  for (const char* option : {"--to", "--output-dir", "--all-types", "--decimals", "--no-clobber", "--verbose",
                             "--quiet", "--help", "--version", "--name-field", "--keep-names", "--z",
                             "--all-columns", "--prj", "--strict", "--decimals-z", "Exit status"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
}

// One file with the two options that influence its plan, and the job expected from them.
struct PlanCase {
  std::string file;
  std::optional<PointFormat> target;
  std::string outputDir;
  Direction direction;
  std::string output;  // empty when the file is refused
};

TEST(CliPlan, DirectionAndOutputPath) {
  using enum Direction;
  // A .shp or .gcp extension decides the direction in any letter case, and only the last extension
  // is replaced: "a.b.Gcp" gives "a.b.shp". With an output folder the file's own folder is
  // dropped, and a slash at the folder's end is not doubled. Other names need a target, and a
  // target equal to the file's own format is refused.
  const PlanCase cases[] = {
      {"roads.shp", std::nullopt, "", kShapeToGcp, "roads.gcp"},
      {"dir/ROADS.SHP", std::nullopt, "", kShapeToGcp, "dir/ROADS.gcp"},
      {"a.b.Gcp", std::nullopt, "", kGcpToShape, "a.b.shp"},
      {"dir/pts.gcp", std::nullopt, "out", kGcpToShape, "out/pts.shp"},
      {"dir/pts.gcp", std::nullopt, "out/", kGcpToShape, "out/pts.shp"},
      {"roads.shp", PointFormat::kGcp, "", kShapeToGcp, "roads.gcp"},
      {"pts.txt", PointFormat::kShp, "", kGcpToShape, "pts.shp"},
      {"noext", PointFormat::kGcp, "o", kShapeToGcp, "o/noext.gcp"},
      {"pts.txt", std::nullopt, "", kNone, ""},
      {"roads.shp", PointFormat::kShp, "", kNone, ""},
      {"pts.GCP", PointFormat::kGcp, "", kNone, ""},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.file);
    // Fresh options for each row, so that no target or folder carries over from the row before.
    Options options;
    options.target = c.target;
    options.outputDir = c.outputDir;
    const Job job = PlanFile(c.file, options);
    EXPECT_EQ(job.direction, c.direction);
    EXPECT_EQ(job.output, c.output);
    // An error must be present exactly when no output is expected. For "pts.txt" without a target
    // both sides are false: there is an error and there is no output.
    EXPECT_EQ(job.error.empty(), !c.output.empty()) << job.error;
  }
}

// These lists are worked out from names alone; none of the files exists here.
TEST(CliPlan, FilesReadAndWritten) {
  const Job shape = PlanFile("d/a.shp", Options{});
  // The index is listed in both letter cases, so either spelling counts as a file that the
  // conversion reads.
  EXPECT_EQ(InputsOf(shape), (std::vector<std::string>{"d/a.shp", "d/a.shx", "d/a.SHX"}));
  EXPECT_EQ(OutputsOf(shape), (std::vector<std::string>{"d/a.gcp"}));
  const Job gcp = PlanFile("d/a.gcp", Options{});
  EXPECT_EQ(InputsOf(gcp), (std::vector<std::string>{"d/a.gcp"}));
  // The table's extension is in capitals while the other two are in small letters; on a file
  // system that heeds case this is the exact name written.
  EXPECT_EQ(OutputsOf(gcp), (std::vector<std::string>{"d/a.shp", "d/a.shx", "d/a.DBF"}));
  const Job refused = PlanFile("d/a.txt", Options{});
  // A refused file still counts as an input of the call, but it has nothing to write.
  EXPECT_EQ(InputsOf(refused), (std::vector<std::string>{"d/a.txt"}));
  EXPECT_TRUE(OutputsOf(refused).empty());
}

TEST(CliProgress, LineText) {
  EXPECT_EQ(ProgressLine("f.shp", 0, 100, 10), "f.shp [..........]   0%");
  EXPECT_EQ(ProgressLine("f.shp", 50, 100, 10), "f.shp [#####.....]  50%");
  // Percentage and bar are both cut off, not rounded: 999 of 1000 is 99.9, shown as 99%, and 9.99
  // of 10 cells, shown as 9. A full bar therefore means that the work is done.
  EXPECT_EQ(ProgressLine("f.shp", 999, 1000, 10), "f.shp [#########.]  99%");
  EXPECT_EQ(ProgressLine("f.shp", 100, 100, 10), "f.shp [##########] 100%");
  EXPECT_EQ(ProgressLine("f.shp", 150, 100, 4), "f.shp [####] 100%");  // done is capped
  // A total of zero counts as finished, which also avoids a division by zero.
  EXPECT_EQ(ProgressLine("f.shp", 0, 0, 4), "f.shp [####] 100%");
}

// Returns everything that one bar writes during four updates: start, half, one point more, and
// end.
std::string Drawn(bool enabled, std::uint64_t total) {
  std::FILE* file = std::tmpfile();
  {
    // The bar lives in a block of its own, so whatever it writes at the end of its life is in the
    // file before the file is measured.
    ProgressBar bar(file, enabled, "big.shp");
    bar.Update(0, total);
    bar.Update(total / 2, total);
    bar.Update(total / 2 + 1, total);  // same percentage: no redraw
    bar.Update(total, total);
  }
  // The position after the last write is the length of the text, so it must be taken before the
  // rewind.
  std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
  // A stream opened for update needs a repositioning call between writing and reading.
  std::rewind(file);
  const std::size_t got = std::fread(text.data(), 1, text.size(), file);
  std::fclose(file);
  text.resize(got);
  return text;
}

TEST(CliProgress, DrawsOnlyWhenEnabledAndBig) {
  EXPECT_EQ(Drawn(false, 10 * kProgressMinPoints), "");
  // A total of exactly the threshold draws nothing; two points more, below, do.
  EXPECT_EQ(Drawn(true, kProgressMinPoints), "");
  const std::string text = Drawn(true, kProgressMinPoints + 2);
  // The percentage is padded to three places, so all lines of one bar have the same length, here
  // 55 characters, and one run of blanks covers any of them.
  const std::string blank(ProgressLine("big.shp", 0, 1, 40).size(), ' ');
  // Four updates leave three lines, because the third one changes no percentage. Only the
  // percentage shows, so 1 of 2 stands for the half of the large total. At the end blanks wipe the
  // line and the cursor returns to its start.
  EXPECT_EQ(text, "\r" + ProgressLine("big.shp", 0, 1, 40) + "\r" + ProgressLine("big.shp", 1, 2, 40) + "\r" +
                      ProgressLine("big.shp", 1, 1, 40) + "\r" + blank + "\r");
}

// The observer below captures nothing and so records its calls here, as pairs of done and total.
std::vector<std::pair<std::uint64_t, std::uint64_t>> g_observed;

// The web page's bar follows every update, also of a small file and without a terminal, and
// the native bar draws the same as without an observer.
TEST(CliProgress, ObserverSeesEveryUpdate) {
  g_observed.clear();
  SetProgressObserver([](std::uint64_t done, std::uint64_t total) { g_observed.emplace_back(done, total); });
  EXPECT_EQ(Drawn(false, 10), "");
  const std::string text = Drawn(true, kProgressMinPoints + 2);
  // Removed before the checks: a bar drawn later would otherwise still report to this test's list.
  SetProgressObserver(nullptr);
  const std::uint64_t big = kProgressMinPoints + 2;
  // The third update of each bar is in the list although it draws nothing, since the observer is
  // told before or regardless of any check for a changed percentage.
  EXPECT_EQ(g_observed, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                            {0, 10}, {5, 10}, {6, 10}, {10, 10}, {0, big}, {big / 2, big}, {big / 2 + 1, big}, {big, big}}));
  const std::string blank(ProgressLine("big.shp", 0, 1, 40).size(), ' ');
  EXPECT_EQ(text, "\r" + ProgressLine("big.shp", 0, 1, 40) + "\r" + ProgressLine("big.shp", 1, 2, 40) + "\r" +
                      ProgressLine("big.shp", 1, 1, 40) + "\r" + blank + "\r");
  g_observed.clear();
  Drawn(false, 10);
  EXPECT_TRUE(g_observed.empty());  // removed again
}

}  // namespace
}  // namespace lodrin::cli
