// The three descriptions of lodrin-convert's options agree: the manual (docs/lodrin-convert.md,
// its Options table), the manual page (docs/lodrin-convert.1, the tags of its OPTIONS section)
// and the program's own `--help` text (the option lines after its "Options:"). Each lists the
// same long options with the same short letters, and every long option any of them mentions
// elsewhere (in a description, an example, a report) is one of those.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"
#include "tests/common/temp_dir.h"

namespace lodrin::testing {
namespace {

namespace fs = std::filesystem;

// The long options of a listing, each with its short letter ('\0' when it has none).
using OptionList = std::map<std::string, char>;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The roff text with its escaped hyphens (\-) as plain ones.
std::string PlainHyphens(std::string text) {
  for (std::size_t at = 0; (at = text.find("\\-", at)) != std::string::npos;) text.replace(at, 2, "-");
  return text;
}

// Every long option named in text: "--" and a lowercase word with hyphens ("--" alone, which
// ends the options, and rules such as "|---|" are no options).
std::set<std::string> LongOptionsIn(const std::string& text) {
  static const std::regex kLong("(^|[^-A-Za-z0-9])--([a-z][a-z-]*[a-z]|[a-z])");
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kLong); it != std::sregex_iterator(); ++it)
    found.insert((*it)[2].str());
  return found;
}

// The options of one entry of a listing ("-t, --to gcp|shp", "`-t`, `--to gcp\|shp`",
// ".BR -t \", \" --to"): its long options, and the short letter written just before one.
void AddEntry(const std::string& entry, OptionList& options) {
  static const std::regex kPair("(^|[^-A-Za-z0-9])-([A-Za-z])[`\", ]{1,8}--([a-z][a-z-]*[a-z]|[a-z])");
  for (const std::string& name : LongOptionsIn(entry)) options.emplace(name, '\0');
  for (auto it = std::sregex_iterator(entry.begin(), entry.end(), kPair); it != std::sregex_iterator(); ++it)
    options[(*it)[3].str()] = (*it)[2].str()[0];
}

std::string Describe(const OptionList& options) {
  std::string text;
  for (const auto& [name, letter] : options) {
    text += "\n  --" + name;
    if (letter != '\0') text += std::string(" -") + letter;
  }
  return text;
}

// The manual: the first cell of each row of the table under "## Options".
OptionList ManualOptions(const std::string& text) {
  OptionList options;
  bool inSection = false;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("## ", 0) == 0) inSection = line == "## Options";
    if (!inSection || line.rfind("| `-", 0) != 0) continue;
    const std::size_t cellEnd = line.find(" | ", 2);
    AddEntry(line.substr(2, cellEnd == std::string::npos ? std::string::npos : cellEnd - 2), options);
  }
  return options;
}

// The manual page: the tag line after each .TP of the OPTIONS section.
OptionList ManPageOptions(const std::string& text) {
  OptionList options;
  bool inSection = false, tagNext = false;
  for (const std::string& line : Lines(PlainHyphens(text))) {
    if (line.rfind(".SH", 0) == 0) {
      inSection = line == ".SH OPTIONS";
      continue;
    }
    if (!inSection) continue;
    if (tagNext) AddEntry(line, options);
    tagNext = line == ".TP";
  }
  return options;
}

// The help text: the option column of each option line after "Options:" (the options may come
// in groups under headings of their own), up to the gap before its description. An option line
// is indented by a few blanks; a description's continuation lines by many.
OptionList HelpOptions(const std::string& text) {
  constexpr std::size_t kMaxIndent = 8;
  OptionList options;
  bool inBlock = false;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("Options:", 0) == 0) {
      inBlock = true;
      continue;
    }
    const std::size_t start = line.find_first_not_of(' ');
    if (!inBlock || start == std::string::npos || start == 0 || start > kMaxIndent || line[start] != '-') continue;
    const std::size_t gap = line.find("  ", start);
    AddEntry(line.substr(start, gap == std::string::npos ? std::string::npos : gap - start), options);
  }
  return options;
}

// The manual without its fenced lines of other programs (the build commands).
std::string ManualProse(const std::string& text) {
  std::string kept;
  bool fenced = false;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("```", 0) == 0) {
      fenced = !fenced;
      continue;
    }
    if (fenced && line.find("lodrin-convert") == std::string::npos) continue;
    kept += line + "\n";
  }
  return kept;
}

// The manual page without the example lines of other programs (gdal_translate), as the manual
// is read without its fenced ones.
std::string ManPageProse(const std::string& text) {
  std::string kept;
  bool example = false;
  for (const std::string& line : Lines(text)) {
    if (line == ".EX" || line == ".EE") example = line == ".EX";
    if (example && line != ".EX" && line.find("lodrin-convert") == std::string::npos) continue;
    kept += line + "\n";
  }
  return kept;
}

std::string ReadSource(const char* relative) {
  const fs::path path = fs::path(SourceDir()) / relative;
  EXPECT_TRUE(fs::is_regular_file(path)) << path;
  return ReadText(path.string());
}

class CliDocs : public TempDirTest {
 protected:
  void SetUp() override {
    manual_ = ReadSource("docs/lodrin-convert.md");
    manPage_ = ReadSource("docs/lodrin-convert.1");
    const ProcessResult help = RunProgram(LODRIN_CONVERT_PATH, {"--help"}, dir_.Path(), dir_.Path());
    ASSERT_EQ(help.exitCode, 0) << help.err;
    help_ = help.out;
  }

  std::string manual_, manPage_, help_;
};

TEST_F(CliDocs, ListingsAreFound) {
  // The readers above find each listing: all of them know the options every version had.
  for (const OptionList& options : {ManualOptions(manual_), ManPageOptions(manPage_), HelpOptions(help_)}) {
    EXPECT_GE(options.size(), 9u) << Describe(options);
    for (const auto& [name, letter] : std::map<std::string, char>{{"help", 'h'}, {"version", 'V'}, {"to", 't'}}) {
      ASSERT_TRUE(options.count(name)) << name << Describe(options);
      EXPECT_EQ(options.at(name), letter) << name;
    }
  }
}

TEST_F(CliDocs, ManPageListsTheOptionsOfTheManual) {
  const OptionList manual = ManualOptions(manual_);
  const OptionList manPage = ManPageOptions(manPage_);
  EXPECT_EQ(manPage, manual) << "manual page:" << Describe(manPage) << "\nmanual:" << Describe(manual);
}

TEST_F(CliDocs, HelpListsTheOptionsOfTheManual) {
  const OptionList manual = ManualOptions(manual_);
  const OptionList help = HelpOptions(help_);
  EXPECT_EQ(help, manual) << "--help:" << Describe(help) << "\nmanual:" << Describe(manual);
}

TEST_F(CliDocs, EveryOptionMentionedIsListed) {
  const OptionList listed = ManualOptions(manual_);
  const std::pair<const char*, std::string> texts[] = {
      {"docs/lodrin-convert.md", ManualProse(manual_)},
      {"docs/lodrin-convert.1", ManPageProse(PlainHyphens(manPage_))},
      {"lodrin-convert --help", help_},
  };
  for (const auto& [where, text] : texts) {
    for (const std::string& name : LongOptionsIn(text))
      EXPECT_TRUE(listed.count(name)) << where << " mentions --" << name << ", which the Options table does not list";
  }
}

}  // namespace
}  // namespace lodrin::testing
