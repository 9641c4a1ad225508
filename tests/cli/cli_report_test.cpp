// What lodrin-convert says of a GCP file it cannot read whole, run as a process: one warning
// line on stderr by default (the file is still converted, the exit status stays 0), nothing
// under -q, a refusal under --strict; and a byte order mark, which is no fault at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"
#include "tests/common/temp_dir.h"

namespace lodrin::testing {
namespace {

namespace fs = std::filesystem;

class CliReport : public ConvertProcessTest {
 protected:
  void RemoveSet(const std::string& base) {
    for (const char* ext : {".shp", ".shx", ".DBF", ".cpg"}) fs::remove(Work(base + ext));
  }
  bool HasSet(const std::string& base) {
    for (const char* ext : {".shp", ".shx", ".DBF"})
      if (!fs::exists(Work(base + ext))) return false;
    return true;
  }
};

const char* const kClean = "P1\tYes\t0\t0\t512345.678\t6123456.789\t101.125\r\n";

// Files that convert to points at (0, 0) or lose points: each is said by default.
TEST_F(CliReport, DefaultWarnsQuietIsSilentStrictRefuses) {
  struct Case {
    const char* name;
    std::string text;
    const char* report;
    const char* points;  // of the -v line
  };
  const Case cases[] = {
      {"an XYZ file", "P1 512345.6 6123456.7 101.2\nP2 512345.7 6123456.8 101.3\nP3 512345.8 6123456.9 101.4\n",
       "6 numbers unreadable (lines 1, 2, 3)", "3 points"},
      {"lines of blanks", "   \n\t \t\n  \n", "6 numbers unreadable (lines 1, 2, 3)", "3 points"},
      // printf 'P1\tYes\t0\t0\t5\t6\t7\t\rP2...': CR bytes are dropped, the lines join into one.
      {"line ends of CR alone", "P1\tYes\t0\t0\t5\t6\t7\t\rP2\tYes\t0\t0\t5\t6\t7\t\rP3\tYes\t0\t0\t5\t6\t7\t\r",
       "1 line with more than 7 fields (line 1); 2 line ends of CR without LF (line 1)", "1 point"},
      {"nine fields", std::string(kClean) + "P2 Yes 0 0 1 2 3 4 5\r\nP3\tYes\t0\t0\t1\t2\t3\t \t\r\n",
       "1 line with more than 7 fields (line 2)", "3 points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(Work("in.gcp"), c.text);
    WriteText(Work("clean.gcp"), kClean);
    const std::string warning = std::string("lodrin-convert: in.gcp: warning: ") + c.report +
                                "; converted anyway (--strict refuses such files)\n";

    // By default: converted, exit 0, one warning line for the file that was not read whole.
    RemoveSet("in");
    ProcessResult r = Run({"in.gcp", "clean.gcp"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, warning);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(HasSet("in"));

    // -q: the same conversion without a word.
    RemoveSet("in");
    r = Run({"-q", "in.gcp", "clean.gcp"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(HasSet("in"));

    // -v: the report on the file's line, and the warning as without it.
    r = Run({"-v", "in.gcp"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, std::string("in.gcp -> in.shp (replaced): ") + c.points + "; " + c.report + "\n");
    EXPECT_EQ(r.err, warning);

    // --strict: refused, nothing written; the clean file of the call still converts.
    RemoveSet("in");
    RemoveSet("clean");
    r = Run({"--strict", "in.gcp", "clean.gcp"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::string("lodrin-convert: in.gcp: Not converted under --strict: ") + c.report + "\n");
    for (const char* ext : {".shp", ".shx", ".DBF"}) EXPECT_FALSE(fs::exists(Work(std::string("in") + ext))) << ext;
    EXPECT_TRUE(HasSet("clean"));
    r = Run({"-q", "--strict", "in.gcp"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "");
  }
}

// A name with a blank from an OpenDroneMap list: the .gcp line keeps its columns with the name
// made one token, said by default and refused under --strict. Degrees rounded to the .gcp's 3
// decimals are warned of with the way to keep them; a list without points writes nothing.
TEST_F(CliReport, WhatATargetCannotHoldIsSaidNeverSilent) {
  WriteText(Work("gcp_list.txt"), "WGS84 UTM 16N\n609924.818 4950688.772 171.663 1331 350 DJI_0002.JPG gcp1 extra1\n");
  ProcessResult r = Run({"--strict", "--from", "odm", "gcp_list.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "lodrin-convert: gcp_list.txt: Not converted under --strict: 1 name changed (first: \"gcp1 extra1\"): "
                   "blanks, control characters and a leading ';' became _\n");
  EXPECT_FALSE(fs::exists(Work("gcp_list.gcp")));
  r = Run({"--from", "odm", "gcp_list.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("warning: 1 name changed"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(Work("gcp_list.gcp")), "gcp1_extra1\tYes\t  1331.000\t   350.000\t609924.818\t4950688.772\t   171.663\r\n");

  WriteText(Work("geo.points"), "#CRS: EPSG:4326\nmapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n13.4051234,52.5204567,10,-20,1,0,0,0\n");
  r = Run({"geo.points"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("warning: 2 values rounded to 3 decimals, largest change 0.00046 (the coordinates look like degrees: "
                       "--decimals 9 keeps them)"),
            std::string::npos)
      << r.err;
  r = Run({"--decimals", "9", "geo.points"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");

  WriteText(Work("empty.csv"), "name,x,y\n");
  WriteText(Work("empty.gcp"), kClean);
  r = Run({"empty.csv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "lodrin-convert: empty.csv: No points in the CSV file\n");
  EXPECT_EQ(ReadText(Work("empty.gcp")), kClean);
}

// Notepad writes a byte order mark before the first line, and its "Unicode" (and PowerShell's
// >) saves UTF-16: a header line stays a header, a name does not take up the mark, and the file
// is clean.
TEST_F(CliReport, ByteOrderMarkIsNoFault) {
  const std::string bom = "\xEF\xBB\xBF";
  const auto utf16 = [](const std::string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  for (const std::string& text : {bom + ";S=survey\r\n;D=x\r\n;P=y\r\n" + kClean, bom + kClean,
                                   utf16(std::string(";S=survey\r\n") + kClean, false), utf16(kClean, true)}) {
    SCOPED_TRACE(text.substr(3, 4));
    RemoveSet("bom");
    RemoveSet("plain");
    WriteText(Work("bom.gcp"), text);
    WriteText(Work("plain.gcp"), kClean);
    const ProcessResult r = Run({"--strict", "-v", "--keep-names", "bom.gcp", "plain.gcp"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "bom.gcp -> bom.shp: 1 point\nplain.gcp -> plain.shp: 1 point\n");
    // The same set as the file without the mark: one point, named P1.
    for (const char* ext : {".shp", ".shx", ".DBF"})
      EXPECT_EQ(ReadBytes(Work(std::string("bom") + ext)), ReadBytes(Work(std::string("plain") + ext))) << ext;
  }
}

}  // namespace
}  // namespace lodrin::testing
