// The tokenizer: ExtractToken on an explicit text and cursor, and NextToken on the shared state.
#include "gcp/Tokenizer.h"

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lodrin {
namespace {

TEST(ExtractTokenTest, Table) {
  struct Case {
    const char* text;
    std::size_t cursor;
    const char* token;
    std::size_t cursorAfter;
  };
  const Case cases[] = {
      {"abc def", 1, "abc", 4},    // left on the ending delimiter
      {"abc def", 4, "def", 8},    // just past the end
      {"  \t x", 1, "x", 6},
      {"abc", 2, "bc", 4},
      {"", 1, "", 1},
      {" \t ", 1, "", 4},
      {"abc", 4, "", 4},
      {"abc", 9, "", 9},
      {"a;b", 1, "a;b", 4},        // only space and tab separate
      {"a\r b", 1, "a\r", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" at " + std::to_string(c.cursor));
    std::size_t cursor = c.cursor;
    EXPECT_EQ(ExtractToken(c.text, cursor, kGcpDelimiters), c.token);
    EXPECT_EQ(cursor, c.cursorAfter);
  }
}

TEST(ExtractTokenTest, OtherDelimiters) {
  std::size_t cursor = 1;
  EXPECT_EQ(ExtractToken(",,a b,c", cursor, ","), "a b");
  EXPECT_EQ(cursor, 6u);
  cursor = 1;
  EXPECT_EQ(ExtractToken("x;y|z", cursor, ";|,"), "x");
}

TEST(NextTokenTest, WalksTheSharedText) {
  SetTokenText("  P1\t\tYes  1.5 ");
  std::vector<std::string> tokens;
  for (int k = 0; k < 6; ++k) tokens.push_back(NextToken(kGcpDelimiters));
  EXPECT_EQ(tokens, (std::vector<std::string>{"P1", "Yes", "1.5", "", "", ""}));
}

TEST(NextTokenTest, StepsPastOneDelimiterOnly) {
  // NextToken moves one position past the delimiter; ExtractToken then skips the rest.
  SetTokenText("a b");
  EXPECT_EQ(NextToken(kGcpDelimiters), "a");
  EXPECT_EQ(NextToken(kGcpDelimiters), "b");
  EXPECT_EQ(NextToken(kGcpDelimiters), "");
}

TEST(NextTokenTest, SetTokenTextStartsOver) {
  SetTokenText("one two");
  EXPECT_EQ(NextToken(kGcpDelimiters), "one");
  SetTokenText("three");
  EXPECT_EQ(NextToken(kGcpDelimiters), "three");
  EXPECT_EQ(NextToken(kGcpDelimiters), "");
  // Many calls at the end stay empty.
  for (int k = 0; k < 100; ++k) EXPECT_EQ(NextToken(kGcpDelimiters), "");
  SetTokenText("");
  EXPECT_EQ(NextToken(kGcpDelimiters), "");
}

// The batch form gives exactly what as many single calls on the same text give, and leaves
// the shared text and its cursor alone.
TEST(NextTokenTest, GcpTokensInOneCallEqualSingleCalls) {
  const char* texts[] = {"", " ", "P1", "  P1\t\tYes  1.5 ", "a b c d e f g h i j", "a\t\t\t", "\t a \t b", "x y ",
                         // tokens and blank runs around eight bytes long, at every offset
                         "1234567\t12345678 123456789\t\t\t\t\t\t\t\t        x", "\t\t\t\t\t\t\t\t\tabcdefghijklmnopq",
                         "7\tYes\t     0.000\t     0.000\t512345.678\t6123456.789\t   100.000\t  ", "a\x80\xff\x09\x20\x21\x08b"};
  std::vector<std::string> all(std::begin(texts), std::end(texts));
  // Random runs of blanks, tabs and text, so that token and delimiter ends fall at every
  // position of an eight-byte word.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string text(random() % 40, 'x');
    for (char& c : text) c = " \tab"[random() % 4];
    all.push_back(text);
  }
  for (const std::string& text : all) {
    for (std::size_t count = 0; count <= 10; ++count) {
      SCOPED_TRACE("\"" + text + "\" count " + std::to_string(count));
      SetTokenText(text);
      std::vector<std::string> single;
      for (std::size_t k = 0; k < count; ++k) single.push_back(NextToken(kGcpDelimiters));
      SetTokenText("other text");
      EXPECT_EQ(NextToken(kGcpDelimiters), "other");
      const std::string copy = text;
      std::vector<std::string_view> batch(count);
      detail::GcpTokens(copy, batch);
      for (const std::string_view token : batch) {
        if (token.empty()) continue;
        EXPECT_TRUE(token.data() >= copy.data() && token.data() + token.size() <= copy.data() + copy.size());
      }
      EXPECT_EQ(std::vector<std::string>(batch.begin(), batch.end()), single);
      EXPECT_EQ(NextToken(kGcpDelimiters), "text");
    }
  }
}

TEST(NextTokenTest, TheSharedTextIsACopy) {
  std::string line = "alpha beta";
  SetTokenText(line);
  line = "gamma delta";
  EXPECT_EQ(NextToken(kGcpDelimiters), "alpha");
}

}  // namespace
}  // namespace lodrin
