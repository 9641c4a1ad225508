// lodrin-convert run as a process on real files: batches with failures, usage errors, the
// output folder, --to, the guard against overwriting inputs, --no-clobber, --decimals,
// --all-types.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/convert.h"
#include "tests/cli/cli_test_support.h"
#include "tests/common/temp_dir.h"
#include "tests/shape/shape_fixtures.h"

namespace lodrin::testing {
namespace {

namespace fs = std::filesystem;

// Starts the converter as a separate process in a scratch work folder and judges it by its exit
// status, its two output streams and the files it leaves. The expected files are not stored: the
// fixture converts the same input through the library inside the test process, and the bytes are
// compared. A test first puts its inputs in place, then runs the program, then compares. The
// status is 0 when every file was converted, 1 when at least one failed, and 2 when the call
// itself was wrong and nothing was converted.
int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Adds example inputs and reference conversions to the base fixture, which provides the work
// folder and runs the program.
class CliProcess : public ConvertProcessTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, and the reference folder is then made below its dir_.
    ConvertProcessTest::SetUp();
    reference_ = dir_.Path() / "reference";
    fs::create_directories(reference_);
  }

  // Copies an example file into the work folder under a name of choice.
  void CopyExample(const std::string& name, const std::string& as) {
    // Without overwrite_existing the copy would fail when the target name is already there.
    fs::copy_file(fs::path(SourceDir()) / "examples" / name, work_ / as, fs::copy_options::overwrite_existing);
  }
  // What the window's driver writes for the same input, converted in this process.
  std::vector<std::uint8_t> ReferenceGcp(const std::string& input) {
    // Each call reuses the same name; that works because the bytes are read back before the next
    // call replaces them.
    const std::string out = (reference_ / "ref.gcp").string();
    // A non-fatal check, because the fatal ones of GoogleTest cannot be used in a function that
    // returns a value.
    EXPECT_EQ(ConvertShapeToGcp(input, out), kSuccessfulFinish);
    return ReadBytes(out);
  }
  // One conversion writes the whole set, and ext picks the file to return, so a loop over the
  // extensions converts again each time. The letter case of ext counts: the table is ".DBF".
  std::vector<std::uint8_t> ReferenceShape(const std::string& input, const char* ext) {
    const std::string out = (reference_ / "ref.shp").string();
    EXPECT_EQ(ConvertGcpToShape(input, out), kSuccessfulFinish);
    return ReadBytes((reference_ / (std::string("ref") + ext)).string());
  }

  // Keeps the reference outputs under names of their own, apart from those that the process
  // writes.
  fs::path reference_;
};

// A folder of good files and one bad one: the others are converted exactly as the window would
// convert them, and one stderr line names the bad file.
TEST_F(CliProcess, MixedFolderWithOneBadFile) {
  for (const char* ext : {".shp", ".shx", ".dbf"}) CopyExample(std::string("roads") + ext, std::string("roads") + ext);
  // Names in capitals check that the extension is recognised in any letter case and that the index
  // is found beside its main file.
  CopyExample("levels.shp", "LEVELS.SHP");
  CopyExample("levels.shx", "LEVELS.SHX");
  CopyExample("control_points.gcp", "points.GCP");
  // The bad one: an index whose header disagrees with its main file.
  CopyExample("roads.shp", "broken.shp");
  // The main file comes from roads and the index from levels, so each is well formed by itself and
  // only the comparison of the two can fail.
  CopyExample("levels.shx", "broken.shx");

  const ProcessResult r = Run({"roads.shp", "broken.shp", "LEVELS.SHP", "points.GCP"});
  // One failure is enough for status 1, even though the other three files are converted.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(CountLines(r.err), 1) << r.err;
  // rfind with position 0 looks only at the start of the text, so this checks the beginning of the
  // line.
  EXPECT_EQ(r.err.rfind("lodrin-convert: broken.shp: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("differ"), std::string::npos) << r.err;
  // A failed conversion must not leave an output behind that could pass for a result.
  EXPECT_FALSE(fs::exists(work_ / "broken.gcp"));

  EXPECT_EQ(ReadBytes(Work("roads.gcp")), ReferenceGcp(Work("roads.shp")));
  // The base name keeps its capitals; only the extension is replaced, by one in small letters.
  EXPECT_EQ(ReadBytes(Work("LEVELS.gcp")), ReferenceGcp(Work("LEVELS.SHP")));
  for (const char* ext : {".shp", ".shx", ".DBF"}) {
    SCOPED_TRACE(ext);
    EXPECT_EQ(ReadBytes(Work(std::string("points") + ext)), ReferenceShape(Work("points.GCP"), ext));
  }
}

TEST_F(CliProcess, AllConvertedGivesZeroAndVerboseCountsPoints) {
  for (const char* ext : {".shp", ".shx"}) CopyExample(std::string("levels") + ext, std::string("levels") + ext);
  CopyExample("control_points.gcp", "cp.gcp");
  const ProcessResult r = Run({"--verbose", "levels.shp", "cp.gcp"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  // The counts go to standard output, one line for each file in the order of the arguments.
  // Without --verbose, as in the test before, a success prints nothing.
  EXPECT_EQ(r.out, "levels.shp -> levels.gcp: 7 points\ncp.gcp -> cp.shp: 5 points\n");
}

TEST_F(CliProcess, QuietPrintsNothingButKeepsTheStatus) {
  CopyExample("control_points.gcp", "cp.gcp");
  // Two kinds of failure follow a good file: a missing one and one refused for its extension.
  // Quiet must silence both.
  const ProcessResult r = Run({"-q", "cp.gcp", "missing.shp", "notes.txt"});
  // With nothing printed, the status is the only sign of the failures.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // The good file is still converted, so --quiet changes only what is printed.
  EXPECT_TRUE(fs::exists(work_ / "cp.shp"));
}

TEST_F(CliProcess, FailureLinesNameFileAndReason) {
  WriteText(Work("empty.gcp"), "");
  WriteText(Work("notes.txt"), "hello");
  CopyExample("roads.shp", "lonely.shp");  // no index
  // Each file fails for a different reason: it is missing, it is empty, its extension gives no
  // direction, or its index is missing.
  const ProcessResult r = Run({"missing.shp", "empty.gcp", "notes.txt", "lonely.shp"});
  EXPECT_EQ(r.exitCode, 1);
  std::istringstream lines(r.err);
  std::string line;
  std::vector<std::string> got;
  while (std::getline(lines, line)) got.push_back(line);
  // A fatal check, because the lines below index got up to 3.
  ASSERT_EQ(got.size(), 4u) << r.err;
  // The lines come in the order of the arguments, each with the program's name, the file as it was
  // typed, and the reason.
  EXPECT_EQ(got[0], "lodrin-convert: missing.shp: Cannot open the shape file: missing.shp does not exist");
  EXPECT_EQ(got[1], "lodrin-convert: empty.gcp: Cannot read the GCP file empty.gcp: it is empty");
  EXPECT_EQ(got[2], "lodrin-convert: notes.txt: a .txt file is read with --from gdal or --from odm");
  EXPECT_EQ(got[3], "lodrin-convert: lonely.shp: Cannot open the shape file: its index file (.shx) does not exist");
}

TEST_F(CliProcess, UnwritableOutputGivesOneLineWithTheSystemMessage) {
  for (const char* ext : {".shp", ".shx"}) CopyExample(std::string("roads") + ext, std::string("roads") + ext);
  // A folder under that name cannot be opened for writing by any user, whereas taking away write
  // permission would not stop a test run as root.
  fs::create_directories(work_ / "roads.gcp");  // a folder where the output file should go
  const ProcessResult r = Run({"roads.shp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(CountLines(r.err), 1) << r.err;
  // The words after the last colon are the system's own text for the error.
  EXPECT_EQ(r.err, "lodrin-convert: roads.shp: Cannot write the output file roads.gcp: Is a directory\n");
}

TEST_F(CliProcess, UsageErrorsExitWithTwo) {
  CopyExample("control_points.gcp", "cp.gcp");
  // The last row has valid options but names a folder that does not exist; this too is a fault of
  // the whole call and gives 2, not 1.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", "cp.gcp"},
      {"cp.gcp", "--to"},
      {"--to", "txt", "cp.gcp"},
      {"--decimals", "10", "cp.gcp"},
      {"-q", "-v", "cp.gcp"},
      {"--quiet=1", "cp.gcp"},
      {"-o", "no-such-folder", "cp.gcp"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ProcessResult r = Run(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("lodrin-convert: ", 0), 0u) << r.err;
    // cp.gcp itself can be converted, so only the usage error keeps cp.shp from appearing.
    EXPECT_FALSE(fs::exists(work_ / "cp.shp"));
  }
}

// -o names a folder: a missing one is not made (a typing error would scatter files), and a
// file of that name is said to be one.
TEST_F(CliProcess, OutputDirThatIsNoFolderIsNamed) {
  CopyExample("control_points.gcp", "cp.gcp");
  WriteText(Work("back"), "a file");
  // The two messages differ, so that the user learns whether the name is missing or taken by a
  // file.
  const std::pair<std::string, std::string> cases[] = {
      {"no-such-folder", "lodrin-convert: the output folder no-such-folder does not exist\n"},
      {"back", "lodrin-convert: back is a file, not a folder (-o names the folder of the outputs)\n"},
  };
  for (const auto& [dir, err] : cases) {
    SCOPED_TRACE(dir);
    const ProcessResult r = Run({"-o", dir, "cp.gcp"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, err);
  }
  // The file that stands where a folder was expected keeps its content.
  EXPECT_EQ(ReadText(Work("back")), "a file");
}

TEST_F(CliProcess, HelpAndVersion) {
  const ProcessResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  // Help that was asked for is a normal result: it goes to standard output and the status is 0.
  EXPECT_EQ(help.out.rfind("Usage: lodrin-convert [OPTIONS] FILE...\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--output-dir"), std::string::npos);
  const ProcessResult version = Run({"-V"});
  EXPECT_EQ(version.exitCode, 0);
  // The whole output is compared, so nothing but this one line may be printed.
  EXPECT_EQ(version.out, std::string("lodrin-convert ") + LODRIN_VERSION_TEXT + "\n");
}

TEST_F(CliProcess, OutputDirKeepsBaseNamesAndLeavesInputsAlone) {
  fs::create_directories(work_ / "in");
  // The test makes the folder itself, because the program does not create a missing one.
  fs::create_directories(work_ / "out");
  for (const char* ext : {".shp", ".shx"}) CopyExample(std::string("roads") + ext, std::string("in/roads") + ext);
  CopyExample("control_points.gcp", "in/cp.gcp");
  const ProcessResult r = Run({"--output-dir", "out", "in/roads.shp", "in/cp.gcp"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // "in/roads.shp" becomes "out/roads.gcp": the input's folder is dropped and only its base name
  // is kept.
  EXPECT_EQ(ReadBytes(Work("out/roads.gcp")), ReferenceGcp(Work("in/roads.shp")));
  for (const char* ext : {".shp", ".shx", ".DBF"})
    EXPECT_EQ(ReadBytes(Work(std::string("out/cp") + ext)), ReferenceShape(Work("in/cp.gcp"), ext)) << ext;
  // Nothing may appear beside the inputs when an output folder is given.
  EXPECT_FALSE(fs::exists(work_ / "in/roads.gcp"));
  EXPECT_FALSE(fs::exists(work_ / "in/cp.shp"));
}

TEST_F(CliProcess, SameBaseNameIntoOneOutputDirFailsTheSecond) {
  fs::create_directories(work_ / "a");
  fs::create_directories(work_ / "b");
  fs::create_directories(work_ / "out");
  for (const char* ext : {".shp", ".shx"}) {
    // Two different sets get the same name x in separate folders. As their contents differ, the
    // output shows which of them was written.
    CopyExample(std::string("roads") + ext, std::string("a/x") + ext);
    CopyExample(std::string("levels") + ext, std::string("b/x") + ext);
  }
  // The slash at the end of "out/" must not be doubled in the path that the message shows.
  const ProcessResult r = Run({"-o", "out/", "a/x.shp", "b/x.shp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "lodrin-convert: b/x.shp: not converted: its output out/x.gcp was already written from a/x.shp in this call\n");
  // The first file's result stays: the second is refused before it writes anything.
  EXPECT_EQ(ReadBytes(Work("out/x.gcp")), ReferenceGcp(Work("a/x.shp")));
}

TEST_F(CliProcess, CollidingOutputsAndInputsNamedAsOutputs) {
  for (const char* ext : {".shp", ".shx"}) CopyExample(std::string("roads") + ext, std::string("a") + ext);
  // Holds other points than a.shp, so an a.gcp overwritten by the second file would be noticed.
  CopyExample("levels.shp", "a.SHP");
  CopyExample("control_points.gcp", "p.gcp");
  CopyExample("roads.shp", "p.shp");
  CopyExample("roads.shx", "p.shx");
  // The bytes are kept now because the refused runs below must leave both inputs exactly as they
  // are.
  const auto pGcp = ReadBytes(Work("p.gcp"));
  const auto pShp = ReadBytes(Work("p.shp"));

  // a.shp and a.SHP both give a.gcp: the second fails. The same file twice: the second fails.
  ProcessResult r = Run({"a.shp", "a.SHP", "a.shp"});
  EXPECT_EQ(r.exitCode, 1);
  // Both refusals name a.shp, the first argument, as the one that wrote a.gcp. Naming a file twice
  // is treated like two files with the same output.
  EXPECT_EQ(r.err,
            "lodrin-convert: a.SHP: not converted: its output a.gcp was already written from a.shp in this call\n"
            "lodrin-convert: a.shp: not converted: its output a.gcp was already written from a.shp in this call\n");
  EXPECT_EQ(ReadBytes(Work("a.gcp")), ReferenceGcp(Work("a.shp")));

  // p.gcp would write p.shp, and p.shp would write p.gcp: both are inputs of the call.
  r = Run({"p.gcp", "p.shp"});
  // Neither file is converted: whichever went first would destroy the input of the other, so the
  // inputs of the whole call are compared with each output before it is written.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "lodrin-convert: p.gcp: not converted: its output p.shp would overwrite the input p.shp\n"
            "lodrin-convert: p.shp: not converted: its output p.gcp would overwrite the input p.gcp\n");
  EXPECT_EQ(ReadBytes(Work("p.gcp")), pGcp);
  EXPECT_EQ(ReadBytes(Work("p.shp")), pShp);

  // An output that is a link to the input itself.
  fs::create_directories(work_ / "out");
  // The names differ, but writing through the link would replace the content of p.shp, so
  // comparing paths as text would not be enough.
  fs::create_symlink(work_ / "p.shp", work_ / "out/p.gcp");
  r = Run({"-o", "out", "p.shp"});
  EXPECT_EQ(r.exitCode, 1);
  // The message says "the input file itself", unlike the one above, which names another input of
  // the call.
  EXPECT_EQ(r.err, "lodrin-convert: p.shp: not converted: its output out/p.gcp would overwrite the input file itself\n");
  EXPECT_EQ(ReadBytes(Work("p.shp")), pShp);
}

// --no-clobber: a file any of whose outputs exists is not converted at all, its existing
// output stays byte for byte, and it fails while the other files of the call go on. Without
// the option the same outputs are replaced.
TEST_F(CliProcess, NoClobberLeavesExistingOutputsAlone) {
  for (const char* ext : {".shp", ".shx"}) CopyExample(std::string("levels") + ext, std::string("levels") + ext);
  CopyExample("control_points.gcp", "cp.gcp");
  CopyExample("control_points.gcp", "other.gcp");
  // On a file system that ignores letter case cp.dbf is cp.DBF, a row of its own already.
  const bool caseBlind = fs::exists(work_ / "CP.GCP");
  // A text that no conversion would produce, so any rewriting of the file shows.
  const std::string before = "an earlier output\r\n";
  // Includes cp.dbf, which the program does not write under that spelling but which --no-clobber
  // also counts as an existing table.
  const std::vector<std::string> everyOutput = {"levels.gcp", "cp.shp", "cp.shx", "cp.DBF", "cp.dbf"};
  struct Case {
    const char* existing;
    const char* input;
  };
  // Each row plants one output in advance. The rows for cp.gcp go through the files of its set one
  // at a time, so a check of the .shp alone would fail the others.
  const Case cases[] = {{"levels.gcp", "levels.shp"}, {"cp.shp", "cp.gcp"}, {"cp.shx", "cp.gcp"},
                        {"cp.DBF", "cp.gcp"},         {"cp.dbf", "cp.gcp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.existing);
    if (caseBlind && std::string(c.existing) == "cp.dbf") continue;
    // Clears what the row before left. Removing a file that is not there is no error for
    // fs::remove.
    for (const std::string& name : everyOutput) fs::remove(work_ / name);
    // Every round converts other.gcp, so its outputs must go as well, or --no-clobber would refuse
    // it from the second round on.
    for (const char* name : {"other.shp", "other.shx", "other.DBF"}) fs::remove(work_ / name);
    WriteText(Work(c.existing), before);

    const ProcessResult r = Run({"-n", c.input, "other.gcp"});
    EXPECT_EQ(r.exitCode, 1);
    // The message names the file that was found, in its own spelling, so the cp.dbf row expects
    // small letters.
    EXPECT_EQ(r.err, std::string("lodrin-convert: ") + c.input + ": not converted: its output " + c.existing +
                         " already exists (--no-clobber)\n");
    EXPECT_EQ(ReadText(Work(c.existing)), before);
    // No other file of the set may appear: the program has to look for all outputs before it
    // writes the first one.
    for (const std::string& name : everyOutput) {
      if (name == c.existing) continue;
      EXPECT_FALSE(fs::exists(work_ / name)) << name;
    }
    // The next file of the call was converted, so status 1 comes from the refused file alone.
    EXPECT_TRUE(fs::exists(work_ / "other.DBF"));
  }

  for (const std::string& name : everyOutput) fs::remove(work_ / name);
  // The same kind of leftovers are planted again, now for a run without -n, which must replace
  // them and give 0.
  WriteText(Work("levels.gcp"), before);
  WriteText(Work("cp.shp"), before);
  const ProcessResult r = Run({"levels.shp", "cp.gcp"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadBytes(Work("levels.gcp")), ReferenceGcp(Work("levels.shp")));
  for (const char* ext : {".shp", ".shx", ".DBF"})
    EXPECT_EQ(ReadBytes(Work(std::string("cp") + ext)), ReferenceShape(Work("cp.gcp"), ext)) << ext;
}

TEST_F(CliProcess, ToChoosesTheDirectionForOtherExtensions) {
  CopyExample("control_points.gcp", "points.txt");
  // The index keeps the usual extension, because it is looked for under the base name of
  // roads.dat.
  CopyExample("roads.shp", "roads.dat");
  CopyExample("roads.shx", "roads.shx");
  const ProcessResult r = Run({"--to", "shp", "points.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The reference is made from points.txt as well, since the library call is told the direction
  // and needs no .gcp extension.
  for (const char* ext : {".shp", ".shx", ".DBF"})
    EXPECT_EQ(ReadBytes(Work(std::string("points") + ext)), ReferenceShape(Work("points.txt"), ext)) << ext;
  const ProcessResult g = Run({"-t", "gcp", "roads.dat"});
  EXPECT_EQ(g.exitCode, 0) << g.err;
  EXPECT_EQ(ReadBytes(Work("roads.gcp")), ReferenceGcp(Work("roads.dat")));

  // A --to of a .shp or .gcp file's own format is refused for that file.
  CopyExample("control_points.gcp", "cp.gcp");
  const ProcessResult bad = Run({"--to", "gcp", "cp.gcp"});
  // The status is 1, not 2: the option is valid in itself and only this file is refused, so other
  // files of the same call could still be converted.
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err, "lodrin-convert: cp.gcp: a GCP file is not converted to its own format (--to gcp)\n");
}

TEST_F(CliProcess, DecimalsWidenTheColumns) {
  for (const char* ext : {".shp", ".shx"}) CopyExample(std::string("levels") + ext, std::string("levels") + ext);
  struct Case {
    const char* decimals;
    const char* firstLine;
  };
  // A column is at least 10 characters wide and grows with the decimals: 10 for 0 and 3, 13 for 6,
  // 16 for 9. A longer number is not cut, so 6123456.789 takes 11. With 0 decimals values are
  // rounded: 512345.678 becomes 512346.
  const Case cases[] = {
      {"0", "0\tYes\t         0\t         0\t    512346\t   6123457\t       101\r\n"},
      {"3", "0\tYes\t     0.000\t     0.000\t512345.678\t6123456.789\t   101.250\r\n"},
      {"6", "0\tYes\t     0.000000\t     0.000000\t512345.678000\t6123456.789000\t   101.250000\r\n"},
      {"9", "0\tYes\t     0.000000000\t     0.000000000\t512345.678000000\t6123456.789000000\t   101.250000000\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decimals);
    // Each run replaces levels.gcp from the run before, which works because --no-clobber is not
    // given.
    const ProcessResult r = Run({"--decimals", c.decimals, "levels.shp"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = ReadText(Work("levels.gcp"));
    // Takes the first line with its line feed, so the carriage return before it is compared too.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.firstLine);
  }
  // The default is byte for byte the window's output.
  ASSERT_EQ(Run({"levels.shp"}).exitCode, 0);
  // The last run has no option and must equal the reference, which shows that the default is the
  // same as the library's.
  EXPECT_EQ(ReadBytes(Work("levels.gcp")), ReferenceGcp(Work("levels.shp")));
}

// --decimals-z gives MapZ its own decimals and width; the other four values keep --decimals.
TEST_F(CliProcess, DecimalsOfZAlone) {
  for (const char* ext : {".shp", ".shx"}) CopyExample(std::string("levels") + ext, std::string("levels") + ext);
  struct Case {
    std::vector<std::string> options;
    const char* firstLine;
  };
  // The width of MapZ follows its own decimals: with 9 it is 16 characters while the other columns
  // stay at 10. One decimal turns 101.25 into 101.2, because the value lies exactly halfway and
  // the even digit is taken. The order of the two options does not matter.
  const Case cases[] = {
      {{"--decimals-z", "0"}, "0\tYes\t     0.000\t     0.000\t512345.678\t6123456.789\t       101\r\n"},
      {{"--decimals-z=3"}, "0\tYes\t     0.000\t     0.000\t512345.678\t6123456.789\t   101.250\r\n"},
      {{"--decimals-z", "9"},
       "0\tYes\t     0.000\t     0.000\t512345.678\t6123456.789\t   101.250000000\r\n"},
      {{"--decimals", "6", "--decimals-z", "1"},
       "0\tYes\t     0.000000\t     0.000000\t512345.678000\t6123456.789000\t     101.2\r\n"},
      {{"--decimals-z", "5", "--decimals", "0"},
       "0\tYes\t         0\t         0\t    512346\t   6123457\t   101.25000\r\n"},
      // Without it MapZ follows --decimals.
      {{"--decimals", "5"}, "0\tYes\t     0.00000\t     0.00000\t512345.67800\t6123456.78900\t   101.25000\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    // A copy, because the row is constant and the file name has to be added after its options.
    std::vector<std::string> args = c.options;
    args.push_back("levels.shp");
    const ProcessResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = ReadText(Work("levels.gcp"));
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.firstLine);
  }
  // A bad value is a usage error that converts nothing.
  fs::remove(Work("levels.gcp"));
  const ProcessResult bad = Run({"--decimals-z", "10", "levels.shp"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("--decimals-z takes a number from 0 to 9, not '10'"), std::string::npos) << bad.err;
  // The output of the last row was removed just before, so a file found here could only come from
  // the failed call.
  EXPECT_FALSE(fs::exists(Work("levels.gcp")));
}

// Shape types the default reader leaves out, written and read back by pyshp.
TEST_F(CliProcess, AllTypesReadsWhatThePeerWrote) {
  const std::string listing = (scratch_ / "vertices.txt").string();
  // The first command only tries the import, and the script runs only if that worked. The script
  // writes its shape files into the work folder, and its output, the list of vertices, goes to the
  // listing.
  const std::string command = "/usr/bin/python3 -c 'import shapefile' 2>/dev/null && /usr/bin/python3 " +
                              ShellQuote(LODRIN_PEER_SCRIPT) + " " + ShellQuote(work_.string()) + " >" +
                              ShellQuote(listing);
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "pyshp (/usr/bin/python3 shapefile) is missing";

  // Maps each file's base name to its vertices in the order listed, which is also the order
  // expected of the points.
  std::map<std::string, std::vector<std::array<double, 3>>> expected;
  std::istringstream peer(ReadText(listing));
  std::string name;
  std::array<double, 3> v{};
  while (peer >> name >> v[0] >> v[1] >> v[2]) expected[name].push_back(v);
  // Without this check an empty listing would leave the loop below with nothing to do, and the
  // test would pass.
  ASSERT_EQ(expected.size(), 4u);

  const std::map<std::string, std::string> typeNames = {
      {"polygonz", "PolygonZ"}, {"multipointz", "MultiPointZ"}, {"pointm", "PointM"}, {"multipatch", "MultiPatch"}};
  for (const auto& [file, vertices] : expected) {
    SCOPED_TRACE(file);
    // By default these types have no points, and the failure says which option reads them.
    const ProcessResult plain = Run({file + ".shp"});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_EQ(plain.err, "lodrin-convert: " + file + ".shp: No points in the shape file; its type " +
                             typeNames.at(file) + " is read with --all-types\n");
    // The failed run must leave no output, so the file read further down comes from the run with
    // --all-types.
    EXPECT_FALSE(fs::exists(work_ / (file + ".gcp")));

    const ProcessResult all = Run({"--all-types", "--verbose", file + ".shp"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.out, file + ".shp -> " + file + ".gcp: " + std::to_string(vertices.size()) + " points\n");
    // Splitting at white space takes each line as seven values: name, flag, two image coordinates
    // and three map coordinates.
    std::istringstream lines(ReadText(Work(file + ".gcp")));
    std::string pointName, flag;
    double imageX = 0, imageY = 0;
    std::array<double, 3> got{};
    std::size_t n = 0;
    while (lines >> pointName >> flag >> imageX >> imageY >> got[0] >> got[1] >> got[2]) {
      // Guards the access to vertices[n] below when the output has more points than the peer
      // listed.
      ASSERT_LT(n, vertices.size());
      // Points are named by their running number, starting from 0.
      EXPECT_EQ(pointName, std::to_string(n));
      EXPECT_EQ(flag, "Yes");
      EXPECT_EQ(got, vertices[n]) << "vertex " << n;  // the peer's values need at most 3 decimals
      ++n;
    }
    // Catches an output that ends early; the check inside the loop catches one that is too long.
    EXPECT_EQ(n, vertices.size());
  }
}

// A set without points names --all-types only when its header's type is one that the option
// reads; with the option given, or for any other type, the failure is the plain one.
TEST_F(CliProcess, NoPointsNamesAllTypesOnlyForItsTypes) {
  const std::string plain = "No points in the shape file";
  struct Case {
    std::int32_t headerType;
    bool allTypes;
    std::string reason;
  };
  // Type 15 appears twice: without the option the message names it, and with the option the hint
  // is gone, since repeating it would not help.
  const Case cases[] = {
      {15, false, plain + "; its type PolygonZ is read with --all-types"},
      {18, false, plain + "; its type MultiPointZ is read with --all-types"},
      {21, false, plain + "; its type PointM is read with --all-types"},
      {23, false, plain + "; its type PolyLineM is read with --all-types"},
      {25, false, plain + "; its type PolygonM is read with --all-types"},
      {28, false, plain + "; its type MultiPointM is read with --all-types"},
      {31, false, plain + "; its type MultiPatch is read with --all-types"},
      {15, true, plain},
      {1, false, plain},
      {13, false, plain},
      {2, false, plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headerType);
    // Only a null record: no points in any mode.
    ShapeSetBuilder set(HeaderFields{.shapeType = c.headerType});
    // A null record has no coordinates, so the set is readable but without points, and the type in
    // the header alone decides about the hint.
    set.Record(NullContent()).Write(Work("empty"));
    const ProcessResult r = c.allTypes ? Run({"--all-types", "empty.shp"}) : Run({"empty.shp"});
    EXPECT_EQ(r.exitCode, 1);
    // The whole text is compared, so the rows with the plain reason also prove that no hint
    // follows it.
    EXPECT_EQ(r.err, "lodrin-convert: empty.shp: " + c.reason + "\n");
  }
}

}  // namespace
}  // namespace lodrin::testing
