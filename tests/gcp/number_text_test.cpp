// Number text: StrToFloatDefault's validity rules and values, the fixed-point formatter against
// std::to_chars, and the general text form of the point's columns.
#include "text/NumberText.h"

#include <bit>
#include <charconv>
#include <clocale>
#include <locale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace lodrin {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(StrToFloatDefaultTest, Table) {
  struct Case {
    const char* text;
    double expected;  // 7 stands for "the default"
  };
  const Case cases[] = {
      {"1,5", 1.5},
      {"1.5", 1.5},
      {"1.234,5", 7},
      {"1,234.5", 7},
      {"1.2.3", 7},
      {"1,2,3", 7},
      {"-2.5E2", -250},
      {"-2,5e2", -250},
      {".5", 0.5},
      {",5", 0.5},
      {"5.", 5},
      {"5,", 5},
      {"-.5", -0.5},
      {"+3", 3},
      {"+.5e1", 5},
      {"  \t12.25\t ", 12.25},
      {"", 7},
      {" \t ", 7},
      {"+", 7},
      {"-", 7},
      {"1 2", 7},
      {"1e", 7},
      {"1e+", 7},
      {"1E-", 7},
      {"e", 7},
      {"1e5", 1e5},
      {"1E+05", 1e5},
      {"2e-3", 0.002},
      {"1e5.5", 7},
      {"1.5e2,", 7},
      {"abc", 7},
      {"12x", 7},
      {"0x10", 7},
      {"inf", 7},
      {"nan", 7},
      {"--1", 7},
      {"+-1", 7},
      {"1-", 7},
      {"1.5\r", 7},
      {"512345.678", 512345.678},
      {"6123456.789", 6123456.789},
      {"0.1", 0.1},
      {"000123.4500", 123.45},
      {"1.0005", 1.0005},
      {"9007199254740993", 9007199254740992.0},  // correctly rounded
      // Either digit run may be empty: these hold the value 0.
      {".", 0},
      {",", 0},
      {"-.", 0},
      {".e5", 0},
      {"e5", 0},
      {"-E1", 0},
      // Too large for a 64-bit float: the default, never an infinity.
      {"1e400", 7},
      {"-1e400", 7},
      {"+1E+309", 7},
      {"0.001e312", 7},
      {"2,5e308", 7},
      {"-.18e310", 7},
      {"1.7976931348623159e308", 7},  // rounds up past the largest double
      {"1e99999999999999999999999", 7},
      {"1e308", 1e308},
      {"-1.7976931348623157e308", -1.7976931348623157e308},
      {"1.7976931348623158e308", 1.7976931348623157e308},  // rounds down to the largest double
      {"0.0001e312", 1e308},
      // Too small: what it rounds to, a subnormal or zero.
      {"1e-400", 0},
      {"-1e-400", 0},
      {"12345e-328", 0},
      {"3e-324", std::numeric_limits<double>::denorm_min()},
      {"1e-99999999999999999999999", 0},
      {"4.9e-324", 4.9e-324},
      {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
      {"1e-310", 1e-310},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const double value = StrToFloatDefault(c.text, 7.0);
    EXPECT_EQ(value, c.expected);
    if (c.expected == 7) {
      EXPECT_EQ(StrToFloatDefault(c.text, -1.5), -1.5);
    }
  }
}

TEST(StrToFloatDefaultTest, SignOfZeroFollowsTheText) {
  EXPECT_FALSE(std::signbit(StrToFloatDefault("0", 1)));
  EXPECT_TRUE(std::signbit(StrToFloatDefault("-0", 1)));
  EXPECT_TRUE(std::signbit(StrToFloatDefault("-.", 1)));
  EXPECT_TRUE(std::signbit(StrToFloatDefault("-1e-400", 1)));
}

TEST(StrToFloatDefaultTest, LongTextIsJudgedWhole) {
  // 300 digits, then an invalid character: no cut at 255 characters makes it valid.
  EXPECT_EQ(StrToFloatDefault(std::string(300, '1') + "x", 7), 7);
  EXPECT_EQ(StrToFloatDefault("1" + std::string(299, '0'), 7), 1e299);
  EXPECT_EQ(StrToFloatDefault("17976931348623157" + std::string(292, '0') + ".0", 7), 1.7976931348623157e308);
  EXPECT_EQ(StrToFloatDefault("0," + std::string(400, '0') + "5e401", 7), 5);
  // Long digit runs beyond the 64-bit range take the default, whatever the sign or mark.
  for (const std::string& text : {"18" + std::string(307, '0'), "1" + std::string(400, '0'),
                                  "-1" + std::string(400, '0'), "1" + std::string(400, '0') + ",25",
                                  "  1" + std::string(400, '0') + ".\t", std::string(309, '9') + "e0"}) {
    SCOPED_TRACE(text.size());
    EXPECT_EQ(StrToFloatDefault(text, 7), 7);
    EXPECT_EQ(StrToFloatDefault(text, -1.5), -1.5);
  }
  EXPECT_EQ(StrToFloatDefault("1" + std::string(400, '0') + "e-380", 7), 1e20);
}

TEST(StrToFloatDefaultTest, ReadsEveryFixedTextBack) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> values(-1e7, 1e7);
  for (int k = 0; k < 20000; ++k) {
    const double v = values(random);
    char buffer[kMaxFixedChars];
    const std::string text(buffer, WriteFixed(buffer, v, 3));
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_EQ(StrToFloatDefault(text, 7), expected) << text;
    std::string comma = text;
    comma[comma.find('.')] = ',';
    ASSERT_EQ(StrToFloatDefault(comma, 7), expected) << comma;
  }
}

// Short decimals take an exact integer path; it must give std::from_chars' value for every
// digit count and mark position, at the edge of 15 digits and past it.
TEST(StrToFloatDefaultTest, ShortDecimalsMatchFromChars) {
  std::mt19937_64 random(11);
  for (int k = 0; k < 2000000; ++k) {
    const int digits = 1 + static_cast<int>(random() % 17);
    std::string text;
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    const int mark = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
    text.insert(static_cast<std::size_t>(mark), ".");
    if (random() % 2) text.insert(0, "-");
    double expected = 0;
    const char* body = text.data() + (text[0] == '-' ? 1 : 0);
    std::from_chars(body, text.data() + text.size(), expected);
    if (text[0] == '-') expected = -expected;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(StrToFloatDefault(text, 7)), std::bit_cast<std::uint64_t>(expected))
        << text;
  }
}

std::string ToChars(double v, int decimals) {
  char buffer[400];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals).ptr);
}

std::string Mine(double v, int decimals) {
  char buffer[kMaxFixedChars];
  return std::string(buffer, WriteFixed(buffer, v, decimals));
}

TEST(WriteFixedTest, KnownTexts) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.000"},
      {-0.0, "-0.000"},
      {-0.0004, "-0.000"},
      {12.3456, "12.346"},
      {-1234567.5, "-1234567.500"},
      {1.0005, "1.000"},  // stored below 1.0005
      {0.0625, "0.062"},  // an exact tie goes to the even digit
      {0.1875, "0.188"},
      {2.5e-4, "0.000"},
      {5e-4, "0.001"},  // stored above 0.0005
      {512345.678, "512345.678"},
      {1e36, "1000000000000000042420637374017961984.000"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Mine(c.value, 3), c.text);
  }
  EXPECT_EQ(Mine(2.5, 0), "2");
  EXPECT_EQ(Mine(3.5, 0), "4");
  EXPECT_EQ(Mine(1.25, 1), "1.2");
  EXPECT_EQ(Mine(0.123456789, 9), "0.123456789");
  EXPECT_EQ(Mine(1.5, 12), "1.500000000");  // decimals are clamped to 9
}

TEST(WriteFixedTest, AppendFixedPadsToTheWidth) {
  std::string out = "|";
  AppendFixed(out, 0, 3, 10);
  out += '|';
  AppendFixed(out, -1234567.5, 3, 10);
  out += '|';
  AppendFixed(out, 12.3456, 3, 10);
  out += '|';
  AppendFixed(out, 123456.789, 3, 10);
  EXPECT_EQ(out, "|     0.000|-1234567.500|    12.346|123456.789");
  out.clear();
  AppendFixed(out, -2.5, 1, 24);  // wider than any field of the file
  EXPECT_EQ(out, std::string(20, ' ') + "-2.5");
}

// The right-aligned field as the GCP writer puts it: written over bytes that are not spaces,
// so that a field relying on what stood there before shows.
std::string MineField(double v, int decimals, std::size_t width) {
  char buffer[kFixedFieldRoom];
  std::memset(buffer, '#', sizeof buffer);
  return std::string(buffer, WriteFixedField(buffer, v, decimals, width));
}

// The fast paths must give exactly std::to_chars' text for every value, alone and as a field.
TEST(WriteFixedTest, MatchesToCharsOnMillionsOfValues) {
  std::mt19937_64 random(20240615);
  auto check = [](double v, int decimals) {
    const std::string expected = ToChars(v, decimals);
    const std::string got = Mine(v, decimals);
    const std::size_t width = 10 + static_cast<std::size_t>(std::max(0, decimals - 3));
    const std::string field = MineField(v, decimals, width);
    const std::string expectedField =
        expected.size() < width ? std::string(width - expected.size(), ' ') + expected : expected;
    if (got != expected || field != expectedField) {
      ADD_FAILURE() << "value bits " << std::bit_cast<std::uint64_t>(v) << " decimals " << decimals << ": " << got
                    << " != " << expected << " or field [" << field << "]";
      return false;
    }
    return true;
  };
  std::uniform_int_distribution<int> anyDecimals(0, kMaxDecimals);
  int failures = 0;
  auto run = [&](double v) {
    if (!check(v, 3) && ++failures > 10) return false;
    if (!check(v, anyDecimals(random)) && ++failures > 10) return false;
    return true;
  };

  // Random bit patterns over the whole range, subnormals, NaNs and infinities included.
  for (int k = 0; k < 1'000'000; ++k) {
    if (!run(std::bit_cast<double>(random()))) return;
  }
  // Survey-like coordinates and values near three-decimal ties.
  std::uniform_real_distribution<double> coordinates(-1e7, 1e7);
  std::uniform_int_distribution<std::int64_t> thousandths(-10'000'000'000LL, 10'000'000'000LL);
  for (int k = 0; k < 1'000'000; ++k) {
    if (!run(coordinates(random))) return;
    const double tie = (static_cast<double>(thousandths(random)) + 0.5) / 1000.0;
    if (!run(tie) || !run(std::nextafter(tie, kInf)) || !run(std::nextafter(tie, -kInf))) return;
  }
  // Exact ties: odd multiples of 1/16 (and of smaller powers of two for more decimals).
  for (std::int64_t k = -200'000; k < 200'000; ++k) {
    if (!run(static_cast<double>(2 * k + 1) / 16.0)) return;
    if (!run(static_cast<double>(2 * k + 1) / 1024.0 + 1e6)) return;
    if (!run(static_cast<double>(k) * 4096.0 + 0.0625)) return;
  }
  // Integers and magnitudes around the limits of the exact path.
  for (int e = -1080; e < 1030; ++e) {
    const double p = std::ldexp(1.0, e);
    for (const double v : {p, std::nextafter(p, 0.0), std::nextafter(p, kInf), 3 * p, -p, 0.5 * p + p}) {
      if (!run(v)) return;
    }
  }
  for (const double v : {0.0, -0.0, 1.0005, -1.0005, 0.0005, 0.0015, 2.675, 1e15 + 0.5, 9007199254740993.0,
                         1.8446744073709552e19, 1.8446744073709552e16, 1.8446744073709552e10, 1e36, -1e36,
                         std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                         std::numeric_limits<double>::min(), 99999999.9995, -99999999.9995, 99999999.9994,
                         99999999.999, 1e8, -1e8, 9999999.9995, 999999.9995, -99999.9995, 0.0005, -0.0005}) {
    if (!run(v)) return;
    for (int d = 0; d <= kMaxDecimals; ++d) check(v, d);
  }
}

// The file's own 3 decimals are right-aligned to any width up to the widest field alike.
TEST(WriteFixedTest, ThreeDecimalFieldsOfEveryWidth) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> survey(-2e8, 2e8);
  for (int k = 0; k < 200'000; ++k) {
    const double v = k % 3 == 0 ? survey(random) : k % 3 == 1 ? survey(random) * 1e-8 : std::bit_cast<double>(random());
    const std::string text = ToChars(v, 3);
    for (std::size_t width = 0; width <= kMaxFieldWidth; ++width) {
      const std::string expected = text.size() < width ? std::string(width - text.size(), ' ') + text : text;
      const std::string got = MineField(v, 3, width);
      if (got != expected) {
        ADD_FAILURE() << "value bits " << std::bit_cast<std::uint64_t>(v) << " width " << width << ": [" << got
                      << "] != [" << expected << "]";
        return;
      }
    }
  }
}

TEST(WriteDecimalTest, MatchesToChars) {
  std::vector<std::uint64_t> values;
  for (std::uint64_t v = 0; v < 200'000; ++v) values.push_back(v);
  for (std::uint64_t p = 1; p <= 1'000'000'000'000'000'000ULL; p *= 10) {
    for (const std::uint64_t v : {p - 1, p, p + 1, 9 * p, 10 * p - 1}) values.push_back(v);
  }
  values.push_back(std::numeric_limits<std::uint64_t>::max());
  std::mt19937_64 random(11);
  for (int k = 0; k < 100'000; ++k) values.push_back(random() >> (random() % 64));
  for (const std::uint64_t v : values) {
    char mine[24 + 8];
    char reference[24];
    const std::string_view got(mine, static_cast<std::size_t>(WriteDecimal(mine, v) - mine));
    const std::string_view expected(reference, static_cast<std::size_t>(std::to_chars(reference, reference + 24, v).ptr - reference));
    ASSERT_EQ(got, expected) << v;
  }
}

// Nothing here may follow the process locale, which a window toolkit may switch to the user's.
TEST(NumberTextLocaleTest, CommaLocalesChangeNothing) {
  struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  const std::locale oldGlobal = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  const std::string oldC = std::setlocale(LC_ALL, nullptr);
  bool cSwitched = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      cSwitched = true;
      break;
    }
  }
  std::string out;
  AppendFixed(out, -1234.5, 3, 10);
  const double parsed = StrToFloatDefault("1.5", 0);
  const std::string general = FormatGeneral(0.25);
  std::setlocale(LC_ALL, oldC.c_str());
  std::locale::global(oldGlobal);
  EXPECT_EQ(out, " -1234.500");
  EXPECT_EQ(parsed, 1.5);
  EXPECT_EQ(general, "0.25");
  // Without an installed comma C locale only the C++ global locale was switched.
  RecordProperty("c_locale_switched", cSwitched ? "yes" : "no");
}

TEST(FormatGeneralTest, Table) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-12.5, "-12.5"},
      {512345.678, "512345.678"},
      {0.1, "0.1"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {0.000015, "1.5E-5"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {-1.5e20, "-1.5E20"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {999999999999999.9, "1E15"},
      {100.0, "100"},
      {1e308, "1E308"},
      {kInf, "INF"},
      {-kInf, "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatGeneral(c.value), c.text);
  }
}

TEST(FormatGeneralTest, ReadsBackWithinFifteenDigits) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> values(-1e9, 1e9);
  for (int k = 0; k < 10000; ++k) {
    const double v = values(random);
    const double back = StrToFloatDefault(FormatGeneral(v), kInf);
    ASSERT_NEAR(back, v, std::abs(v) * 1e-14) << FormatGeneral(v);
  }
}

}  // namespace
}  // namespace lodrin
