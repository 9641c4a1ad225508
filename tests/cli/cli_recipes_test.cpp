// The manual's recipes never write over their inputs, and --verbose says when an existing
// output was replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"
#include "tests/common/temp_dir.h"

namespace lodrin::testing {
namespace {

namespace fs = std::filesystem;

// The lines of the first ```sh block after `heading` in the Markdown manual.
std::vector<std::string> MarkdownBlock(const std::string& text, const std::string& heading) {
  std::istringstream in(text.substr(text.find(heading)));
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("```")) {
      if (inside) break;
      inside = true;
    } else if (inside) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The lines of the first .EX/.EE block after `heading` in the manual page, its escapes removed.
std::vector<std::string> ManPageBlock(const std::string& text, const std::string& heading) {
  std::istringstream in(text.substr(text.find(heading)));
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line == ".EX") {
      inside = true;
    } else if (line == ".EE") {
      break;
    } else if (inside) {
      std::string plain;
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-') continue;
        plain += line[i];
      }
      lines.push_back(plain);
    }
  }
  return lines;
}

// The round trip as both manuals give it, run in a folder that holds only survey.gcp: the
// original stays byte for byte, and the way back holds its point lines.
TEST(CliRecipes, RoundTripKeepsItsInput) {
  const std::vector<std::string> recipe =
      MarkdownBlock(ReadText((fs::path(SourceDir()) / "docs/lodrin-convert.md").string()), "### Round trip");
  ASSERT_FALSE(recipe.empty());
  EXPECT_EQ(
      ManPageBlock(ReadText((fs::path(SourceDir()) / "docs/lodrin-convert.1").string()), ".SS Round trip"),
      recipe);

  TempDir dir;
  const fs::path work = dir.Path() / "work";
  fs::create_directories(work);
  const std::string original =
      ";S=field survey\r\n;D=2024-05-17\r\n;P=UTM zone 33N\r\n"
      "P1\tYes\t     0.000\t     0.000\t512345.67812\t6123456.78934\t   101.25012\r\n"
      "P2\tNo\t    12.500\t     7.250\t512402.750\t6123491.333\t     0.000\r\n";
  WriteText((work / "survey.gcp").string(), original);
  std::string script =
      "set -e; PATH=" + ShellQuote(fs::path(LODRIN_CONVERT_PATH).parent_path().string()) + ":$PATH\n";
  for (const std::string& line : recipe) script += line + "\n";
  const ProcessResult run = RunProgram("sh", {"-c", script}, work, dir.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadText((work / "survey.gcp").string()), original);
  const std::string back = ReadText((work / "back/survey.gcp").string());
  EXPECT_NE(back.find("P2\tNo\t    12.500\t     7.250\t512402.750\t6123491.333\t     0.000\r\n"),
            std::string::npos)
      << back;
}

// -v marks an output that replaced an earlier one, in both directions.
TEST(CliRecipes, VerboseSaysWhenAnOutputWasReplaced) {
  TempDir dir;
  const fs::path work = dir.Path() / "work";
  fs::create_directories(work);
  for (const char* ext : {".shp", ".shx"})
    fs::copy_file(fs::path(SourceDir()) / "examples" / (std::string("roads") + ext),
                  work / (std::string("roads") + ext));
  fs::copy_file(fs::path(SourceDir()) / "examples/control_points.gcp", work / "cp.gcp");
  const std::vector<std::pair<std::string, std::string>> runs = {
      {"roads.shp", "roads.shp -> roads.gcp: 14 points\n"},
      {"roads.shp", "roads.shp -> roads.gcp (replaced): 14 points\n"},
      {"cp.gcp", "cp.gcp -> cp.shp: 5 points\n"},
      {"cp.gcp", "cp.gcp -> cp.shp (replaced): 5 points\n"},
  };
  for (const auto& [input, expected] : runs) {
    const ProcessResult r = RunProgram(LODRIN_CONVERT_PATH, {"-v", input}, work, dir.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
  // Only the table of an earlier set is there: it is replaced, and -v says so.
  fs::remove(work / "cp.shp");
  fs::remove(work / "cp.shx");
  const ProcessResult r = RunProgram(LODRIN_CONVERT_PATH, {"-v", "cp.gcp"}, work, dir.Path());
  EXPECT_EQ(r.out, "cp.gcp -> cp.shp (replaced): 5 points\n");
  // Into another folder: the output there is new.
  fs::create_directories(work / "out");
  const ProcessResult o = RunProgram(LODRIN_CONVERT_PATH, {"-v", "-o", "out", "roads.shp"}, work, dir.Path());
  EXPECT_EQ(o.out, "roads.shp -> out/roads.gcp: 14 points\n");
}

}  // namespace
}  // namespace lodrin::testing
