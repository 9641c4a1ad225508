// Reading GCP files: LoadFromFile with its header and comment rules, AddLine and the bounds,
// round trips through SaveToFile, and the XYZ and YXZ readers.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gcp/GCPList.h"
#include "gcp/GCPStream.h"
#include "tests/common/temp_dir.h"

namespace lodrin {
namespace {

using testing::TempDirTest;
using testing::WriteText;

// The fields stand in the column order of a GCP line: name, flag, image X and Y, then map X, Y and
// Z.
struct Expected {
  std::string name;
  bool enabled;
  double ix, iy, x, y, z;
};

void ExpectPoints(const TGCPList& list, const std::vector<Expected>& expected) {
  // A wrong count ends this helper before the loop, which would otherwise run past one of the two
  // lists. The calling test goes on.
  ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE("point " + std::to_string(k));
    const TGCPoint* p = list.Items(static_cast<int>(k));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetName(), expected[k].name);
    EXPECT_EQ(p->GetEnabled(), expected[k].enabled);
    EXPECT_FALSE(p->GetMarked());
    // The values are compared exactly, so the reader must give the same double as the literal. The
    // comparison does not tell -0.0 from 0.0.
    EXPECT_EQ(p->GetImageX(), expected[k].ix);
    EXPECT_EQ(p->GetImageY(), expected[k].iy);
    EXPECT_EQ(p->GetMapX(), expected[k].x);
    EXPECT_EQ(p->GetMapY(), expected[k].y);
    EXPECT_EQ(p->GetMapZ(), expected[k].z);
  }
}

class GCPLoadTest : public TempDirTest {
 protected:
  // Loads text written to a fresh file.
  bool Load(TGCPList& list, std::string_view text) {
    // The counter gives each load of a test its own file, so no case can see text left by another.
    const std::string path = File("in" + std::to_string(files_++) + ".gcp");
    WriteText(path, text);
    return list.LoadFromFile(path);
  }
  int files_ = 0;
};

TEST_F(GCPLoadTest, LineCases) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Expected> points;
  };
  // Byte 26 is kept in a string of its own because a hex escape takes every hex digit after it:
  // written in one literal, "\x1ab" would not be byte 26 followed by b.
  const std::string eof(1, '\x1a');
  // Missing fields become 0 or No, and fields after the seventh are ignored. A comma works as a
  // decimal mark, but a second mark spoils the number: 1,5 is 1.5 while 1.234,5 reads as 0. The
  // flag is true for yes in any mix of cases and false for other words. CR bytes are dropped
  // wherever they stand, so d CR e is the name "de". A semicolon makes a comment just at the very
  // start of a line.
  const std::vector<Case> cases = {
      {"written layout", "7\tYes\t     0.000\t     0.000\t512345.678\t6123456.789\t     0.000\r\n",
       {{"7", true, 0, 0, 512345.678, 6123456.789, 0}}},
      {"loose spacing and tabs", "  \t P1 \t\t yes   1\t 2 3    4\t\t5   \r\n",
       {{"P1", true, 1, 2, 3, 4, 5}}},
      {"more than seven fields", "P1 YES 1 2 3 4 5 6 7 eight\n", {{"P1", true, 1, 2, 3, 4, 5}}},
      {"name only", "lonely\n", {{"lonely", false, 0, 0, 0, 0, 0}}},
      {"missing trailing fields", "A Yes 1 2 3\n", {{"A", true, 1, 2, 3, 0, 0}}},
      {"blank then semicolon is data", " ;x Yes 1 2 3 4 5\n", {{";x", true, 1, 2, 3, 4, 5}}},
      {"tab then semicolon is data", "\t;\n", {{";", false, 0, 0, 0, 0, 0}}},
      {"comma and dot marks", "A No 1,5 1.5 -2,25 +3. ,5\n", {{"A", false, 1.5, 1.5, -2.25, 3, 0.5}}},
      {"not numbers", "A No 1.2.3 abc 1.234,5 1e 12x\n", {{"A", false, 0, 0, 0, 0, 0}}},
      {"exponents", "A No -2.5E2 1e3 2E-1 1e+2 0\n", {{"A", false, -250, 1000, 0.2, 100, 0}}},
      {"flag spellings", "a Y\nb 1\nc true\nd yEs\ne YES\nf yess\n",
       {{"a", false, 0, 0, 0, 0, 0},
        {"b", false, 0, 0, 0, 0, 0},
        {"c", false, 0, 0, 0, 0, 0},
        {"d", true, 0, 0, 0, 0, 0},
        {"e", true, 0, 0, 0, 0, 0},
        {"f", false, 0, 0, 0, 0, 0}}},
      {"LF only, CR LF, bare CR inside", "a\nb\r\nc\r\r\nd\re\n",
       {{"a", false, 0, 0, 0, 0, 0},
        {"b", false, 0, 0, 0, 0, 0},
        {"c", false, 0, 0, 0, 0, 0},
        {"de", false, 0, 0, 0, 0, 0}}},
      {"no final newline", "a Yes 1\nb No 2 3 4 5 6", {{"a", true, 1, 0, 0, 0, 0}, {"b", false, 2, 3, 4, 5, 6}}},
      {"empty lines and comments skipped", "\n\r\n;comment 1 2\n;s=lower\n;SX=x\na\n;\n",
       {{"a", false, 0, 0, 0, 0, 0}}},
      {"byte 26 at a line start ends the load", "a\n" + eof + "b\nc\n", {{"a", false, 0, 0, 0, 0, 0}}},
      {"byte 26 inside a line ends that line only", "a Yes 1" + eof + "rest No 9\nb\n",
       {{"a", true, 1, 0, 0, 0, 0}, {"rest", false, 9, 0, 0, 0, 0}, {"b", false, 0, 0, 0, 0, 0}}},
      {"long name", "a-very-long-point-name-beyond-small-storage-1234567890 Yes 1\n",
       {{"a-very-long-point-name-beyond-small-storage-1234567890", true, 1, 0, 0, 0, 0}}},
      {"high bytes in a name", "\xe9t\xe9 yes\n", {{"\xe9t\xe9", true, 0, 0, 0, 0, 0}}},
      {"byte order mark before a data line", "\xEF\xBB\xBFP1 Yes 1\n", {{"P1", true, 1, 0, 0, 0, 0}}},
      {"byte order mark before an empty line", "\xEF\xBB\xBF\r\nP1\n", {{"P1", false, 0, 0, 0, 0, 0}}},
      {"byte order mark later is text", "a\n\xEF\xBB\xBFP1\n",
       {{"a", false, 0, 0, 0, 0, 0}, {"\xEF\xBB\xBFP1", false, 0, 0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGCPList list;
    int calls = 0;
    list.OnChange = [&calls](TGCPList&) { ++calls; };
    EXPECT_TRUE(Load(list, c.text));
    ExpectPoints(list, c.points);
    // The handler runs once for each point read, with no extra call for the load as a whole.
    EXPECT_EQ(calls, static_cast<int>(c.points.size()));
    // A loaded list equals its file, so it ends unmodified although each point was announced as a
    // change.
    EXPECT_FALSE(list.Modified());
  }
}

TEST_F(GCPLoadTest, HeaderLines) {
  struct Case {
    const char* what;
    const char* text;
    const char* s;
    const char* d;
    const char* p;
  };
  // A value is everything after the equals sign up to the line end, so the tab in ";P=\tp" stays
  // and ";S=" sets an empty text. The key must be a capital letter right after a semicolon in the
  // first column.
  const Case cases[] = {
      {"all three", ";S=abc\r\n;D=de f\r\n;P=\tp\r\n", "abc", "de f", "\tp"},
      {"empty value", ";S=\n;D=x\n", "", "x", "keep"},
      {"later wins", ";S=one\n;S=two\n", "two", "keep", "keep"},
      {"lower case skipped", ";s=abc\n;d=x\n;p=y\n", "keep", "keep", "keep"},
      {"other comment", ";X=abc\n;S abc\n;S\n", "keep", "keep", "keep"},
      {"indented header is data", " ;S=abc\n", "keep", "keep", "keep"},
      {"after a byte order mark", "\xEF\xBB\xBF;S=abc\r\n;D=d\r\n", "abc", "d", "keep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGCPList list;
    // The marker tells a header that was left alone from one that was set to an empty text.
    list.HeaderS = list.HeaderD = list.HeaderP = "keep";
    EXPECT_TRUE(Load(list, c.text));
    EXPECT_EQ(list.HeaderS, c.s);
    EXPECT_EQ(list.HeaderD, c.d);
    EXPECT_EQ(list.HeaderP, c.p);
  }
}

TEST_F(GCPLoadTest, HeadersOnlyGiveAnEmptyList) {
  TGCPList list;
  list.Add(nullptr);
  // A file with no points still counts as read: the load gives true, and the old point is gone.
  EXPECT_TRUE(Load(list, ";S=a\r\n;D=b\r\n;P=c\r\n;comment\r\n"));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.HeaderP, "c");
  EXPECT_FALSE(list.Modified());
}

TEST_F(GCPLoadTest, UnreadableFileClearsTheListAndKeepsTheRest) {
  const std::string empty = File("empty.gcp");
  WriteText(empty, "");
  // A file of zero bytes is handled like a missing one or a directory, unlike a file that holds
  // nothing but comments.
  for (const std::string& path : {empty, File("missing.gcp"), dir_.Path().string()}) {
    SCOPED_TRACE(path);
    TGCPList list;
    list.Add(nullptr);
    list.HeaderS = "s";
    list.MinX = -5;
    ASSERT_TRUE(list.Modified());
    EXPECT_FALSE(list.LoadFromFile(path));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.HeaderS, "s");
    EXPECT_EQ(list.MinX, -5);
    // The flag raised by Add stays up after the failed load, while the points themselves are
    // already gone.
    EXPECT_TRUE(list.Modified());
  }
}

TEST_F(GCPLoadTest, EmptyPathLeavesTheListAlone) {
  TGCPList list;
  list.Add(nullptr);
  // An empty path is turned down before the list is cleared, so the point survives; a path that
  // cannot be read does clear it.
  EXPECT_FALSE(list.LoadFromFile(""));
  EXPECT_FALSE(list.LoadFromXYZFile(""));
  EXPECT_FALSE(list.LoadFromYXZFile(""));
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(GCPLoadTest, BoundsWidenAcrossLoadsAndHeadersStay) {
  TGCPList list;
  // The two points have MapX 10 and -3 and MapY -20 and 7, so each takes one end of both ranges.
  ASSERT_TRUE(Load(list, ";S=first\n;D=d1\na No 0 0 10 -20 5\nb No 0 0 -3 7 5\n"));
  EXPECT_EQ(list.MinX, -3);
  EXPECT_EQ(list.MaxX, 10);
  EXPECT_EQ(list.MinY, -20);
  EXPECT_EQ(list.MaxY, 7);
  EXPECT_EQ(list.MinZ, 5);
  EXPECT_EQ(list.MaxZ, 5);
  // The second load replaces the points but starts from the old bounds and headers. The file has
  // just a D line, so S keeps its first value.
  ASSERT_TRUE(Load(list, ";D=d2\nname-only\n"));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.HeaderS, "first");
  EXPECT_EQ(list.HeaderD, "d2");
  // The name-only point widens with 0.
  EXPECT_EQ(list.MinX, -3);
  EXPECT_EQ(list.MaxX, 10);
  EXPECT_EQ(list.MinZ, 0);
  // No loaded point has MapZ 5 any more: the bounds cover everything read so far, not the present
  // content.
  EXPECT_EQ(list.MaxZ, 5);
}

TEST_F(GCPLoadTest, AddLineWidensAndNotifies) {
  TGCPList list;
  int calls = 0;
  list.OnChange = [&calls](TGCPList&) { ++calls; };
  list.AddLine("p yes 1 2 3 4 5");
  EXPECT_EQ(calls, 1);
  // AddLine leaves the list modified, where a load of the same line from a file would end
  // unmodified.
  EXPECT_TRUE(list.Modified());
  // The first point replaces both starting values, so minimum and maximum meet at 3.
  EXPECT_EQ(list.MinX, 3);
  EXPECT_EQ(list.MaxX, 3);
  EXPECT_EQ(list.MinY, 4);
  EXPECT_EQ(list.MaxZ, 5);
  ExpectPoints(list, {{"p", true, 1, 2, 3, 4, 5}});
}

TEST_F(GCPLoadTest, RoundTripThroughTheWriter) {
  for (const bool headers : {false, true}) {
    for (const bool indented : {false, true}) {
      SCOPED_TRACE(std::string(headers ? "headers" : "no headers") + (indented ? ", indented" : ""));
      TGCPList out;
      TGCPoint p;
      p.SetName("P1");
      p.SetEnabled(true);
      p.SetImageX(1.23456);
      p.SetImageY(-0.0004);
      // The double nearest to 512345.6785 lies below the half, so three decimals give 512345.678
      // and not .679.
      p.SetMapX(512345.6785);
      p.SetMapY(6123456.789);
      p.SetMapZ(-1234567.5);
      out.Add(p);
      // A nameless point does not come back nameless: it is written as its position and read as
      // the name "1".
      out.Add(nullptr);
      p.SetName("last");
      p.SetEnabled(false);
      out.Add(p);
      if (headers) {
        out.HeaderS = "S value";
        out.HeaderD = "D";
        // The semicolon and the equals sign inside the value show that it is not cut at either of
        // them.
        out.HeaderP = "P;=x";
      }
      out.Indented = indented;
      const std::string path = File("rt.gcp");
      ASSERT_TRUE(out.SaveToFile(path));

      TGCPList in;
      // The tabs of an indented file count as blanks before the name, so both layouts load alike.
      ASSERT_TRUE(in.LoadFromFile(path));
      ExpectPoints(in, {{"P1", true, 1.235, -0.0, 512345.678, 6123456.789, -1234567.5},
                        {"1", false, 0, 0, 0, 0, 0},
                        {"last", false, 1.235, -0.0, 512345.678, 6123456.789, -1234567.5}});
      EXPECT_EQ(in.HeaderS, headers ? "S value" : "");
      EXPECT_EQ(in.HeaderD, headers ? "D" : "");
      EXPECT_EQ(in.HeaderP, headers ? "P;=x" : "");
      EXPECT_FALSE(in.Modified());
    }
  }
}

TEST_F(GCPLoadTest, ValuesBeyondTheFixedFormRoundTripAsDocumented) {
  // Infinities and NaNs are written as std::to_chars writes them and read back as 0; huge
  // finite values are written with all their digits and read back exactly.
  TGCPList out;
  TGCPoint p;
  p.SetName("odd");
  p.SetImageX(std::numeric_limits<double>::infinity());
  p.SetImageY(-std::numeric_limits<double>::infinity());
  p.SetMapX(std::numeric_limits<double>::quiet_NaN());
  p.SetMapY(1e36);
  // A power of two is exact in a double, so all 31 digits written for it are true digits and not
  // filler.
  p.SetMapZ(-std::ldexp(1.0, 100));
  out.Add(p);
  const std::string path = File("odd.gcp");
  ASSERT_TRUE(out.SaveToFile(path));
  const std::string text = testing::ReadText(path);
  EXPECT_EQ(text,
            "odd\tNo\t       inf\t      -inf\t       nan\t1000000000000000042420637374017961984.000\t"
            "-1267650600228229401496703205376.000\r\n");
  TGCPList in;
  ASSERT_TRUE(in.LoadFromFile(path));
  ExpectPoints(in, {{"odd", false, 0, 0, 0, 1e36, -std::ldexp(1.0, 100)}});
}

TEST_F(GCPLoadTest, XYZReader) {
  const std::string path = File("a.xyz");
  // The columns are name, X, Y and Z. There is no flag, so the points come out disabled. Lines
  // that start with a semicolon are skipped, the ";S=" line included. B has no Z and gets 0, and
  // the extra numbers after C are ignored.
  WriteText(path, "; comment\r\n;S=not a header\r\nA 1 2 3\r\n\r\n  B\t4,5 -6\r\nC 7 8 9 10 11\n");
  TGCPList list;
  list.HeaderS = "keep";
  list.Add(nullptr);
  ASSERT_TRUE(list.LoadFromXYZFile(path));
  ExpectPoints(list, {{"A", false, 0, 0, 1, 2, 3}, {"B", false, 0, 0, 4.5, -6, 0}, {"C", false, 0, 0, 7, 8, 9}});
  EXPECT_EQ(list.HeaderS, "keep");
  EXPECT_EQ(list.MinX, 1e308);  // the bounds are not touched
  EXPECT_FALSE(list.Modified());
}

// Notepad starts its UTF-8 files with a byte order mark: the column readers skip it as well.
TEST_F(GCPLoadTest, ColumnReadersSkipAByteOrderMark) {
  const std::string path = File("bom.xyz");
  // The literal is split so that the A is not taken as a further digit of the hex escape before
  // it.
  WriteText(path, "\xEF\xBB\xBF" "A 1 2 3\r\n");
  TGCPList xyz;
  ASSERT_TRUE(xyz.LoadFromXYZFile(path));
  ExpectPoints(xyz, {{"A", false, 0, 0, 1, 2, 3}});
  // The mark stands on the first line, which this reader skips anyway; the point comes from the
  // second line.
  WriteText(path, "\xEF\xBB\xBF" "10 20 30 40 50\r\n1 2 3 4 5\r\n");
  TGCPList yxz;
  ASSERT_TRUE(yxz.LoadFromYXZFile(path));
  ExpectPoints(yxz, {{"0", true, 4, 5, 2, 1, 3}});
}

TEST_F(GCPLoadTest, XYZReaderNeverLeavesTheListEmpty) {
  const std::string comments = File("c.xyz");
  WriteText(comments, ";only\n\n");
  TGCPList list;
  EXPECT_TRUE(list.LoadFromXYZFile(comments));
  // With no data line the list gets one empty point, and the load still counts as a success.
  ExpectPoints(list, {{"", false, 0, 0, 0, 0, 0}});
  EXPECT_FALSE(list.Modified());

  TGCPList failed;
  // The failed load leaves the same empty point, so a caller must go by the return value and not
  // by the count.
  EXPECT_FALSE(failed.LoadFromXYZFile(File("missing.xyz")));
  ExpectPoints(failed, {{"", false, 0, 0, 0, 0, 0}});
}

TEST_F(GCPLoadTest, YXZReader) {
  const std::string path = File("a.yxz");
  // The first line is skipped whatever it holds. The columns are Y, X, Z, image X and image Y, so
  // "1 2 3 4 5" gives MapY 1 and MapX 2. Points are enabled and named by their position, with
  // comments and empty lines not counted. In "name 8" the Y is no number and becomes 0.
  WriteText(path, "10 20 30 40 50\r\n;comment\r\n1 2 3 4 5\r\n\r\n6,5 7\r\nname 8\r\n");
  TGCPList list;
  ASSERT_TRUE(list.LoadFromYXZFile(path));
  ExpectPoints(list, {{"0", true, 4, 5, 2, 1, 3}, {"1", true, 0, 0, 7, 6.5, 0}, {"2", true, 0, 0, 8, 0, 0}});
  EXPECT_EQ(list.MinX, 1e308);
  EXPECT_FALSE(list.Modified());

  TGCPList firstOnly;
  WriteText(path, "1 2 3 4 5\n");
  EXPECT_TRUE(firstOnly.LoadFromYXZFile(path));
  // The only line was the skipped one, so the load succeeds with no points; the XYZ reader would
  // have added an empty one.
  EXPECT_EQ(firstOnly.Count(), 0);

  TGCPList missing;
  missing.Add(nullptr);
  EXPECT_FALSE(missing.LoadFromYXZFile(File("missing.yxz")));
  EXPECT_EQ(missing.Count(), 0);
}

}  // namespace
}  // namespace lodrin

namespace lodrin {
namespace {

// The point stream's report: what a file holds besides point lines with readable numbers,
// header lines and empty lines, with the first line numbers of each kind. The stream's points
// are those LoadFromFile reads, whether or not a report is asked for.
class GCPStreamTest : public testing::TempDirTest {};

TEST_F(GCPStreamTest, ReportCases) {
  struct Case {
    const char* name;
    std::string text;
    int points;
    const char* report;
  };
  // A missing MapX or MapY counts as unreadable, a missing image value or MapZ does not: seven
  // lone names give 14 numbers. A field that is present but no number counts in any of the five
  // columns, so six lines of eight letters give 5 * 6 = 30. At most five line numbers are listed
  // before the dots. The text with NUL bytes passes its length, 24, because it would otherwise end
  // at the first NUL.
  const Case cases[] = {
      {"clean, with headers and empty lines",
       ";S=s\r\n;D=d\r\n;P=p\r\n\r\nP1\tYes\t1\t2\t3\t4\t5\r\n\tP2 no 1,5 0 -3 4e2\r\n", 2, ""},
      {"comment lines", "; survey of 2026\nP1 Yes 0 0 1 2 3\n;s=lower case is no header\n", 1,
       "2 lines skipped (lines 1, 3)"},
      {"unreadable and missing numbers", "P1 Yes abc 0 1 2 3\nP2 Yes 0 0 1.2.3 x\nP3\nP4 Yes 0 0 1e400 2\n", 4,
       "6 numbers unreadable (lines 1, 2, 3, 4)"},
      {"a name alone loses its ground coordinates", "P1 Yes 0 0 1 2\nP2 Yes 0 0 1\n", 2, "1 number unreadable (line 2)"},
      {"more lines than listed", "a\nb\nc\nd\ne\nf\ng\n", 7, "14 numbers unreadable (lines 1, 2, 3, 4, 5, ...)"},
      {"NUL bytes", std::string("P1 Yes 0 0 1 2 3\n\0\0\0\n;\0\n", 24), 2,
       "1 line skipped (line 3); 2 numbers unreadable (line 2); 2 lines with NUL bytes (lines 2, 3)"},
      {"text after an end mark", "P1 Yes 0 0 1 2 3\n\x1aP2 Yes 0 0 1 2 3\n", 1,
       "text after an end mark on line 2 not read"},
      {"an end mark at the end only", "P1 Yes 0 0 1 2 3\r\n\x1a\r\n", 1, ""},
      {"a byte order mark before a header line", "\xEF\xBB\xBF;S=s\r\nP1\tYes\t1\t2\t3\t4\t5\r\n", 1, ""},
      {"a byte order mark before a data line", "\xEF\xBB\xBFP1\tYes\t1\t2\t3\t4\t5\r\n", 1, ""},
      // A field is a run of text between blanks and tabs: blanks and tabs after the seventh
      // make no eighth field, text after them does.
      {"more than seven fields", "P1 Yes 0 0 1 2 3 4 5\nP2 Yes 0 0 1 2 3 \t \nP3\tYes\t0\t0\t1\t2\t3\t\tx\n", 3,
       "2 lines with more than 7 fields (lines 1, 3)"},
      {"more long lines than listed", "a b c d e f g h\nb b c d e f g h\nc b c d e f g h\nd b c d e f g h\n"
       "e b c d e f g h\nf b c d e f g h\n", 6,
       "30 numbers unreadable (lines 1, 2, 3, 4, 5, ...); 6 lines with more than 7 fields (lines 1, 2, 3, 4, 5, ...)"},
      // CR bytes are dropped, so lines ended by CR alone join: three points become one.
      {"line ends of CR alone, a tab before each", "P1\tYes\t0\t0\t5\t6\t7\t\rP2\tYes\t0\t0\t5\t6\t7\t\r"
       "P3\tYes\t0\t0\t5\t6\t7\t\r", 1,
       "1 line with more than 7 fields (line 1); 2 line ends of CR without LF (line 1)"},
      {"line ends of CR alone", "P1 Yes 0 0 5 6 7\rP2 Yes 0 0 5 6 7\r", 1,
       "1 number unreadable (line 1); 1 line with more than 7 fields (line 1); 1 line end of CR without LF (line 1)"},
      {"a CR inside a comment hides a point", "P0 Yes 0 0 1 2 3\n;S=s\rP1 Yes 0 0 1 2 3\n", 1,
       "1 line end of CR without LF (line 2)"},
      {"CR CR LF and a last CR are line ends of their own", "P1 Yes 0 0 1 2 3\r\r\nP2 Yes 0 0 1 2 3\r", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = File("in.gcp");
    testing::WriteText(path, c.text);
    // The list read by LoadFromFile is the reference that all four readings of the stream are
    // compared with.
    TGCPList list;
    ASSERT_TRUE(list.LoadFromFile(path));
    for (const bool report : {false, true}) {
      for (const bool allFields : {false, true}) {
        GcpReadReport got;
        std::string error;
        int k = 0;
        ASSERT_TRUE(ReadGcpPoints(
            path, allFields, report ? &got : nullptr,
            [&](const ControlPoint& p, std::uint64_t, std::uint64_t) {
              const TGCPoint* point = list.Items(k++);
              // Items gives null once the stream delivers more points than the list holds; the
              // count after the read catches too few.
              ASSERT_NE(point, nullptr);
              EXPECT_EQ(p.mapX, point->GetMapX());
              EXPECT_EQ(p.mapY, point->GetMapY());
              // Without all fields just MapX and MapY are compared; a caller must not rely on the
              // others in that mode.
              if (allFields) {
                EXPECT_EQ(p.name, point->GetName());
                EXPECT_EQ(p.enabled, point->GetEnabled());
                EXPECT_EQ(p.imageX, point->GetImageX());
                EXPECT_EQ(p.imageY, point->GetImageY());
                EXPECT_EQ(p.mapZ, point->GetMapZ());
              }
            },
            error));
        EXPECT_EQ(k, c.points);
        // When no report is asked for, got is never handed over and stays as built: empty text and
        // clean.
        EXPECT_EQ(got.Text(), report ? c.report : "");
        EXPECT_EQ(got.Clean(), !report || std::string(c.report).empty());
      }
    }
  }
}

// The fields whose value a read without all fields does not use are judged by a scan; it must
// judge every text as reading it does.
TEST(GCPStreamValueTest, ReadableValueAgreesWithReading) {
  // The tokens put signs and marks in odd places, mix comma and dot, and include digit runs of 15,
  // 16 and more characters, as well as a number too large for a double.
  const char* tokens[] = {"0.000",  "-1.5",  "+.5",     ".",    "-",   "+",    "1.2.3",  "1,5",  "1e3",
                          "1e400",  "abc",   "0.",      "..5",  "-.",  "+-1",  "1-",     "5x",   "123456789012345",
                          "1234567890123456", "12345678901234.5", "0000000000000000.1", ",5", "1,2,3", "\xEF\xBB\xBF" "1"};
  for (const char* token : tokens) {
    SCOPED_TRACE(token);
    EXPECT_EQ(detail::ReadableValue(token),
              !std::isnan(StrToFloatDefault(token, std::numeric_limits<double>::quiet_NaN())));
  }
}

TEST_F(GCPStreamTest, UnreadableFileGivesTheReadersReason) {
  std::string error;
  // The report may be null here too; the reason for the failure comes back in error, not in a
  // report.
  EXPECT_FALSE(ReadGcpPoints(File("missing.gcp"), true, nullptr, [](const ControlPoint&, std::uint64_t, std::uint64_t) {},
                             error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace lodrin
