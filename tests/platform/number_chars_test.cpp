// The web build's number text (platform/web/number_chars.cpp, over snprintf and strtod) against
// the standard library's (std::to_chars and std::from_chars, the native builds'): both must give
// the same bytes for every value. The web file is built here natively, in a namespace of its own;
// glibc's snprintf and strtod are exact in the "C" locale as musl's are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/number_chars.h"

namespace lodrin::web_number_chars {
// Repeats the signatures of the web file by hand, so a change there has to be made here too. The
// writers return the end of their text; no terminating null is relied on.
char* WriteShortestChars(char* first, double value);
char* WriteFixedChars(char* first, double value, int decimals);
char* WriteScientificChars(char* first, double value, int digitsAfterPoint);
std::from_chars_result ReadDoubleChars(const char* first, const char* last, double& value);
}  // namespace lodrin::web_number_chars

namespace lodrin::platform {
namespace {

namespace web = lodrin::web_number_chars;

// Copies the eight bytes instead of converting the number, so that subnormals and NaN payloads
// arrive unchanged.
double FromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The inverse of FromBits, for strict comparison: 0.0 == -0.0 holds for doubles, but their bits
// differ in the sign.
std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Values where the texts are hard: zeros, limits, subnormals, powers of two and ten and their
// neighbours, halfway cases of few decimals, whole and millimetre numbers, and random bits.
std::vector<double> Values(std::size_t randomCount) {
  std::vector<double> values = {0.0,
                                -0.0,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::epsilon(),
                                FromBits(0x000FFFFFFFFFFFFF),  // the largest subnormal
                                0.1,
                                0.3,
                                2.0 / 3.0,
                                9007199254740993.0,
                                512345.678,
                                6123456.789,
                                -0.0005,
                                0.0005,
                                0.0015,
                                1e15,
                                1e16,
                                1e-5,
                                1e-4,
                                123456789012345680.0,
                                1e21,
                                1e22,
                                1e23};
  // Runs from the smallest subnormal, 2^-1074, to the largest power of two a double holds. Above
  // the smallest normal number, the gap below a power of two is half the gap above it, so the
  // shortest text has to respect uneven bounds.
  for (int e = -1074; e <= 1023; ++e) {
    const double p = std::ldexp(1.0, e);
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL)});
  }
  // strtod rounds each power of ten correctly, which repeated multiplication would not. The ends
  // run out of range: 1e-324 is less than half the smallest subnormal and reads as 0, and 5 *
  // 1e308 is infinity.
  for (int e = -324; e <= 308; ++e) {
    char text[32];
    std::snprintf(text, sizeof text, "1e%d", e);
    const double p = std::strtod(text, nullptr);
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL), 5 * p, 9.5 * p});
  }
  // n / 2^k: exact halves, quarters ... of the last decimals kept.
  for (int k = 1; k <= 12; ++k)
    for (int n = 1; n < 300; n += 2) values.push_back(std::ldexp(n, -k));
  std::mt19937_64 random(20261216);
  for (std::size_t i = 0; i < randomCount; ++i) {
    values.push_back(FromBits(random()));
    values.push_back(static_cast<double>(random() % 2000000000) / 1000.0 - 1000000.0);
    // Dropping 11 of 64 bits leaves 53, which a double holds exactly, so scaling by 2^-100 to 2^99
    // loses nothing.
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 200) - 100));
  }
  return values;
}

// The writer runs while the arguments are evaluated, so the buffer is filled before the string
// copies it up to the returned end.
std::string Shortest(char* (*writer)(char*, double), double value) {
  char text[64];
  return std::string(text, writer(text, value));
}

TEST(NumberCharsTest, WebShortestTextIsTheStandardLibrarys) {
  for (const double value : Values(20000)) {
    const std::string expected = Shortest(platform::WriteShortestChars, value);
    ASSERT_EQ(Shortest(web::WriteShortestChars, value), expected) << std::hexfloat << value;
    ASSERT_LE(expected.size(), kMaxShortestChars);
  }
}

TEST(NumberCharsTest, WebFixedTextIsTheStandardLibrarys) {
  // Room for the longest case: a sign, the 309 integer digits of the largest double, the point and
  // 60 decimals, the largest count in the list below.
  std::vector<char> mine(1 + 309 + 1 + 60);
  std::vector<char> theirs(mine.size());
  const std::vector<double> values = Values(5000);
  // Exact ties show how the writers round: 0.125, which is 1 / 2^3 in Values, gives 0.12 at two
  // decimals because a tie goes to the even digit.
  for (int decimals : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 17, 25, 60}) {
    for (const double value : values) {
      // The buffers are reused, so each view ends at the returned pointer and leaves out remains
      // of a longer earlier text.
      const std::string_view expected(theirs.data(),
                                      static_cast<std::size_t>(WriteFixedChars(theirs.data(), value, decimals) - theirs.data()));
      const std::string_view got(mine.data(),
                                 static_cast<std::size_t>(web::WriteFixedChars(mine.data(), value, decimals) - mine.data()));
      ASSERT_EQ(got, expected) << std::hexfloat << value << " decimals " << decimals;
    }
  }
}

TEST(NumberCharsTest, WebScientificTextIsTheStandardLibrarys) {
  // The 8 are the sign, the first digit, the point, the 'e', the exponent's sign and up to three
  // exponent digits; the 40 are the most digits asked for below.
  char mine[8 + 40];
  char theirs[8 + 40];
  const std::vector<double> values = Values(5000);
  // 16 digits after the point make 17 significant digits, enough to tell any two doubles apart.
  for (int digits : {0, 1, 2, 5, 14, 16, 17, 25, 40}) {
    for (const double value : values) {
      const std::string_view expected(theirs,
                                      static_cast<std::size_t>(WriteScientificChars(theirs, value, digits) - theirs));
      const std::string_view got(mine, static_cast<std::size_t>(web::WriteScientificChars(mine, value, digits) - mine));
      ASSERT_EQ(got, expected) << std::hexfloat << value << " digits " << digits;
    }
  }
}

// Texts to read: what the writers give, 17 digits, the exact midpoints between neighbouring
// doubles and the texts a unit either side of them, random digit strings with exponents far past
// the range, and forms the reader stops in (a bare 'e', a second '.', letters).
std::vector<std::string> Texts() {
  // Several literals sit on the edges of the range. Half the smallest subnormal is about
  // 2.47032822920623272e-324, so the text ending in 327 rounds to zero and the one ending in 328
  // to the subnormal. At the top the limit is about 1.79769313486231580794e308: the text ending in
  // 158e308 still rounds to the largest double, the one ending in 159e308 overflows, and the
  // 33-digit text lies just under the limit.
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "0.",
                                    ".5",
                                    "-.5e1",
                                    "00012.50",
                                    "1e400",
                                    "-1e400",
                                    "1e-400",
                                    "-1e-400",
                                    "0e999",
                                    "0.0000e-99999999999999999999",
                                    "1e99999999999999999999",
                                    "1e-99999999999999999999",
                                    "2.4703282292062327e-324",
                                    "2.4703282292062328e-324",
                                    "4.9406564584124654e-324",
                                    "1.7976931348623157e308",
                                    "1.7976931348623158e308",
                                    "1.7976931348623159e308",
                                    "179769313486231580793728971405301e276",
                                    "1e",
                                    "1e+",
                                    "1e-x",
                                    "1.2.3",
                                    "12abc",
                                    "",
                                    "-",
                                    ".",
                                    ".e5",
                                    "+1",
                                    " 1",
                                    "0x1p3",
                                    "inf",
                                    "-Infinity",
                                    "INFx",
                                    "nan",
                                    "-NaN",
                                    "nan(abc_1)",
                                    "nan(",
                                    "nanq",
                                    "e5",
                                    std::string(400, '0') + "1e-100",
                                    "0." + std::string(350, '0') + "1",
                                    "1" + std::string(330, '0'),
                                    "9" + std::string(308, '9')};
  char text[1200];
  for (const double value : Values(3000)) {
    if (!std::isfinite(value)) continue;
    texts.emplace_back(text, web::WriteShortestChars(text, value));
    std::snprintf(text, sizeof text, "%.17e", value);
    texts.emplace_back(text);
    // The exact decimal of the midpoint to the next double up (a long double holds it for the
    // doubles of x86), and one unit of its last digit either way.
    const double next = std::nextafter(value, HUGE_VAL);
    // The midpoint of two neighbours needs one bit more than the 53 of a double, so this runs only
    // where long double has at least 64.
    if (std::isfinite(next) && std::numeric_limits<long double>::digits >= 64 && std::fabs(value) > 1e-300) {
      const long double mid = (static_cast<long double>(value) + static_cast<long double>(next)) / 2;
      // 800 decimals hold the exact value in this range, so the text is not rounded and its tail
      // is zeros.
      std::snprintf(text, sizeof text, "%.800Le", mid);
      std::string exact(text);
      const std::size_t e = exact.find('e');
      // Drops the zeros between the last significant digit and the exponent: 1.2500e+00 has e = 6,
      // last moves to 4, and the trimmed text is 1.25e+00.
      std::size_t last = e;
      while (exact[last - 1] == '0') --last;
      std::string trimmed = exact.substr(0, last) + exact.substr(e);
      texts.push_back(trimmed);
      // One more digit puts the text beyond the tie, 1.25e+00 becoming 1.251e+00. A reader that
      // ignores digits past some length would still see a tie.
      std::string above = exact.substr(0, last) + "1" + exact.substr(e);
      texts.push_back(above);
      std::string below = trimmed;
      std::size_t d = last - 1;
      if (below[d] != '.' && below[d] != '-') {
        below[d] = static_cast<char>(below[d] - 1);
        texts.push_back(below + "9");
      }
    }
  }
  std::mt19937_64 random(1216);
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    if (random() % 4 == 0) s += '-';
    // Both digit runs may be empty, since their counts go from 0 to 24, so forms without any digit
    // such as '-' or '.' can turn up too.
    const auto intDigits = random() % 25;
    for (std::uint64_t k = 0; k < intDigits; ++k) s += static_cast<char>('0' + random() % 10);
    if (random() % 2) {
      s += '.';
      const auto fracDigits = random() % 25;
      for (std::uint64_t k = 0; k < fracDigits; ++k) s += static_cast<char>('0' + random() % 10);
    }
    // About two texts in three get an exponent from -400 to 399, which reaches past both ends of
    // the double range.
    if (random() % 3) s += (random() % 2 ? "e" : "E") + std::to_string(static_cast<int>(random() % 800) - 400);
    texts.push_back(s);
  }
  return texts;
}

TEST(NumberCharsTest, WebReaderReadsAsTheStandardLibrarys) {
  for (const std::string& text : Texts()) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // Both results start from the same number, so a reader that leaves the value alone on failure
    // can be told from one that writes to it.
    double expected = 12345.0;
    double got = 12345.0;
    const auto want = ReadDoubleChars(first, last, expected);
    const auto have = web::ReadDoubleChars(first, last, got);
    ASSERT_EQ(have.ptr - first, want.ptr - first) << text;
    ASSERT_EQ(static_cast<int>(have.ec), static_cast<int>(want.ec)) << text;
    if (std::isnan(expected)) {
      ASSERT_TRUE(std::isnan(got)) << text;
      ASSERT_EQ(std::signbit(got), std::signbit(expected)) << text;
    } else {
      ASSERT_EQ(Bits(got), Bits(expected)) << text;
    }
  }
}

}  // namespace
}  // namespace lodrin::platform
