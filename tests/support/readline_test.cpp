#include <random>
#include <string_view>

#include "support/RLMap.h"
#include "tests/common/temp_dir.h"

namespace lodrin {
namespace {

using testing::TempDirTest;
using testing::WriteText;

const std::string kEnd(1, '\x1a');

class ReadLineTest : public TempDirTest {
 protected:
  std::vector<std::string> Lines(const std::string& text, int extra_end_calls = 2) {
    WriteText(File("t.txt"), text);
    TReadLine reader(File("t.txt"));
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLn(line) != kEnd) {
      lines.push_back(line);
      if (lines.size() > 100) break;
    }
    for (int i = 0; i < extra_end_calls; ++i) EXPECT_EQ(reader.ReadLn(line), kEnd);
    return lines;
  }
};

TEST_F(ReadLineTest, LineRules) {
  using L = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string text;
    L lines;
  } cases[] = {
      {"CR LF", "abc\r\ndef", {"abc", "def"}},
      {"LF at end", "abc\n", {"abc"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"CR anywhere", "a\rb\n", {"ab"}},
      {"byte 26 mid-line", std::string("ab\x1a" "cd\n"), {"ab", "cd"}},
      {"lone CR", "\r", {""}},
      {"no LF", "x", {"x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines(c.text), c.lines);
  }
}

// A byte 26 at the start of a line reads as the end signal; reading on continues after it.
TEST_F(ReadLineTest, EndMarkAtLineStart) {
  EXPECT_EQ(Lines(std::string("ab\n\x1a" "cd\n"), 0), std::vector<std::string>{"ab"});
  TReadLine reader(File("t.txt"));
  std::string line;
  EXPECT_EQ(reader.ReadLn(line), "ab");
  EXPECT_EQ(reader.ReadLn(line), kEnd);
  EXPECT_EQ(reader.ReadLn(line), "cd");
  EXPECT_EQ(reader.ReadLn(line), kEnd);
}

TEST_F(ReadLineTest, ReadCharAndResetAgreeWithReadLn) {
  WriteText(File("t.txt"), "ab\r\ncd");
  TReadLine reader(File("t.txt"));
  std::uint8_t c = 0;
  EXPECT_EQ(reader.Position(), -1);
  EXPECT_EQ(reader.ReadChar(c), 'a');
  EXPECT_EQ(c, 'a');
  reader.Reset();
  std::string line;
  EXPECT_EQ(reader.ReadLn(line), "ab");
  EXPECT_EQ(reader.Position(), 3);  // on the LF
  EXPECT_EQ(reader.ReadChar(c), 'c');
  EXPECT_EQ(reader.ReadLn(line), "d");
  EXPECT_EQ(reader.ReadChar(c), 26);
  EXPECT_EQ(reader.ReadChar(c), 26);
  EXPECT_EQ(reader.Position(), 8);  // moves on by one each call past the end
  reader.Reset();
  EXPECT_EQ(reader.ReadLn(line), "ab");
}

// A UTF-8 byte order mark at the start is stepped over on request only, and only there: the
// line rules stay as they are for every other byte.
TEST_F(ReadLineTest, ByteOrderMarkSkippedOnRequestAtTheStartOnly) {
  using L = std::vector<std::string>;
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string text;
    bool skipped;
    L lines;
  } cases[] = {
      {"before a header line", bom + ";S=x\r\nP1\r\n", true, {";S=x", "P1"}},
      {"before a data line", bom + "P1 Yes\n", true, {"P1 Yes"}},
      {"alone", bom, true, {}},
      {"before a line end", bom + "\r\nP1", true, {"", "P1"}},
      {"before an end mark", bom + "\x1a" "P1\n", true, {}},
      {"cut short", "\xEF\xBB", false, {"\xEF\xBB"}},
      {"other bytes", "\xEF\xBB\xBEx\n", false, {"\xEF\xBB\xBEx"}},
      {"not at the start", "a\n" + bom + "b\n", false, {"a", bom + "b"}},
      {"two marks, the second stays", bom + bom + "a", true, {bom + "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(File("b.txt"), c.text);
    TReadLine reader(File("b.txt"));
    EXPECT_EQ(reader.SkipByteOrderMark(), c.skipped);
    EXPECT_FALSE(reader.SkipByteOrderMark());  // only before the first byte
    L lines;
    std::string line;
    while (reader.NextLine(line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    // Without the request the mark is text of the first line, as it always was.
    reader.Reset();
    std::uint8_t first = 0;
    EXPECT_EQ(reader.ReadChar(first), static_cast<std::uint8_t>(c.text[0]));
  }
}

// The CR bytes the rules drop that were line ends of their own: a CR with more text of the line
// after it. A CR before LF, byte 26 or the end of the file, or before another CR, is none.
TEST_F(ReadLineTest, JoinedLineEndsCountCrWithTextAfterIt) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::size_t> joined;  // per line
  } cases[] = {
      {"CR LF and LF", "a\r\nb\n", {0, 0}},
      {"CR only", "P1 7 \rP2 7 \rP3 7 \r", {2}},
      {"CR CR LF", "a\r\r\nb", {0, 0}},
      {"a run of CR counts once", "a\r\r\rb\n", {1}},
      {"CR at the line's start", "\ra\n", {1}},
      {"CR before byte 26 or the end", "a\r\x1a" "b\r", {0, 0}},
      {"counted per line", "a\rb\nc\n\rd\re\rf\r\n", {1, 0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(File("j.txt"), c.text);
    TReadLine reader(File("j.txt"));
    std::string_view view;
    std::string scratch;
    std::vector<std::size_t> joined;
    while (reader.NextLineView(view, scratch)) joined.push_back(reader.JoinedLineEnds());
    EXPECT_EQ(joined, c.joined);
    EXPECT_EQ(reader.JoinedLineEnds(), 0u);  // after the end
  }
}

TEST_F(ReadLineTest, ConstructorFailures) {
  WriteText(File("empty"), "");
  struct Case {
    std::string path;
    const char* message;
  } cases[] = {
      {File("missing"), "Open read error"},
      {File("empty"), "Open read error"},
      {dir_.Path().string(), "Open read error"},
      {"", "ReadLine error No file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      TReadLine reader(c.path);
      ADD_FAILURE() << "no exception";
    } catch (const EReadLineError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(ReadLineTest, LongLineReadsWhole) {
  std::string text(5 << 20, 'x');
  text += "\r\nend";
  EXPECT_EQ(Lines(text, 0), (std::vector<std::string>{std::string(5 << 20, 'x'), "end"}));
}

// Lines are read through a window: the whole file is viewed only for a line longer than the
// window (where a view is a copy of the file, as in the web build, most files are never
// copied), and what follows an end mark is found by reading too.
TEST_F(ReadLineTest, ViewMappedOnlyForALineLongerThanTheWindow) {
  std::string text;
  while (text.size() < (std::size_t{3} << 20)) text += "P1\t1.5\t2.5\t3.5\t4.5\r\n";
  WriteText(File("short.txt"), text + "\x1a\r\n\x1a");
  TReadLine reader(File("short.txt"));
  std::string_view line;
  std::string scratch;
  std::size_t count = 0;
  while (reader.NextLineView(line, scratch)) ++count;
  EXPECT_EQ(count, text.size() / 20);
  EXPECT_FALSE(reader.IsMapped());
  EXPECT_FALSE(reader.TextAfterEndSignal());

  WriteText(File("long.txt"), text + std::string(1 << 20, 'y') + "\n\x1a\nz");
  TReadLine longReader(File("long.txt"));
  count = 0;
  while (longReader.NextLineView(line, scratch)) ++count;
  EXPECT_EQ(count, text.size() / 20 + 1);
  EXPECT_EQ(line.size(), 0u);
  EXPECT_TRUE(longReader.IsMapped());
  EXPECT_TRUE(longReader.TextAfterEndSignal());
}

// The line scan takes eight bytes at a time from a window of the file read piece by piece:
// lines of every length, with their LF, CR and byte 26 at every position of a word and across
// the window's ends, and lines longer than the window, must split as the rules say.
TEST_F(ReadLineTest, RandomTextsSplitByTheRules) {
  std::mt19937 random(5);
  const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\x1a', 'a', 'b', 'c', 'd'};
  auto check = [&](const std::string& text, int round) {
    // The rules directly: a line runs to LF or byte 26 (consumed) or the end of the file, CR
    // bytes are dropped, and byte 26 or the end of the file at a line's start ends the data.
    // A CR followed by a byte of the line other than CR is a joined line end.
    std::vector<std::string> expected;
    std::vector<std::size_t> expectedJoined;
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] != '\x1a') {
      std::string line;
      std::size_t joined = 0;
      for (; pos < text.size() && text[pos] != '\n' && text[pos] != '\x1a'; ++pos) {
        if (text[pos] != '\r') {
          line += text[pos];
        } else if (pos + 1 < text.size() && text[pos + 1] != '\r' && text[pos + 1] != '\n' &&
                   text[pos + 1] != '\x1a') {
          ++joined;
        }
      }
      ++pos;
      expected.push_back(line);
      expectedJoined.push_back(joined);
    }
    WriteText(File("r.txt"), text);
    TReadLine reader(File("r.txt"));
    std::vector<std::string> lines;
    std::vector<std::size_t> joined;
    std::string_view view;
    std::string scratch;
    while (reader.NextLineView(view, scratch)) {
      lines.emplace_back(view);
      joined.push_back(reader.JoinedLineEnds());
    }
    ASSERT_EQ(lines.size(), expected.size()) << "round " << round;
    ASSERT_TRUE(lines == expected) << "round " << round;
    ASSERT_TRUE(joined == expectedJoined) << "round " << round;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 90 + 1, 'x');
    // Mostly ordinary bytes, sometimes many line ends.
    const unsigned odds = random() % 3 == 0 ? 2 : 12;
    for (char& c : text) c = random() % odds == 0 ? alphabet[3 + random() % 3] : alphabet[random() % 10];
    check(text, round);
  }
  // Files of a few windows: lines of random lengths, some longer than a window, ending with or
  // without CR, a few with a CR inside, the data ended by byte 26 near the end.
  for (int round = 0; round < 4; ++round) {
    std::string text;
    while (text.size() < (std::size_t{900} << 10)) {
      const std::size_t length = random() % 40 == 0 ? random() % (600 << 10) : random() % 200;
      std::string line(length, 'a');
      for (char& c : line) c = alphabet[random() % 3];
      if (length > 0 && random() % 10 == 0) line[random() % length] = '\r';
      text += line;
      text += random() % 2 == 0 ? "\r\n" : "\n";
    }
    if (round % 2 == 1) text[text.size() - 5] = '\x1a';
    check(text, round);
  }
}

}  // namespace
}  // namespace lodrin
