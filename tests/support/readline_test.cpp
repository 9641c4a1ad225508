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

// The line scan takes eight bytes at a time from a window of the file read piece by piece:
// lines of every length, with their LF, CR and byte 26 at every position of a word and across
// the window's ends, and lines longer than the window, must split as the rules say.
TEST_F(ReadLineTest, RandomTextsSplitByTheRules) {
  std::mt19937 random(5);
  const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\x1a', 'a', 'b', 'c', 'd'};
  auto check = [&](const std::string& text, int round) {
    // The rules directly: a line runs to LF or byte 26 (consumed) or the end of the file, CR
    // bytes are dropped, and byte 26 or the end of the file at a line's start ends the data.
    std::vector<std::string> expected;
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] != '\x1a') {
      std::string line;
      for (; pos < text.size() && text[pos] != '\n' && text[pos] != '\x1a'; ++pos) {
        if (text[pos] != '\r') line += text[pos];
      }
      ++pos;
      expected.push_back(line);
    }
    WriteText(File("r.txt"), text);
    TReadLine reader(File("r.txt"));
    std::vector<std::string> lines;
    std::string_view view;
    std::string scratch;
    while (reader.NextLineView(view, scratch)) lines.emplace_back(view);
    ASSERT_EQ(lines.size(), expected.size()) << "round " << round;
    ASSERT_TRUE(lines == expected) << "round " << round;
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
