// Shortest number text: known texts, and on millions of values the text reads back exactly
// (with StrToFloatDefault and with strtod) and has the digits of std::to_chars' shortest form.
#include "text/NumberText.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace lodrin {
namespace {

// Significant digits (no leading or trailing zeros) and the decimal exponent of the first.
// The reference is std::to_chars in scientific form without a precision: its plain form writes
// large whole numbers with all their digits, which is shortest in characters, not in digits.
struct Decimal {
  std::string digits;
  int exponent = 0;
  bool operator==(const Decimal&) const = default;
};

Decimal Significant(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  int written = 0;
  const std::size_t e = text.find_first_of("eE");
  if (e != std::string_view::npos) {
    const char* from = text.data() + e + 1;
    if (*from == '+') ++from;
    std::from_chars(from, text.data() + text.size(), written);
    text = text.substr(0, e);
  }
  const std::size_t dot = std::min(text.find('.'), text.size());
  Decimal d;
  bool started = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == dot) continue;
    if (!started && text[i] == '0') continue;
    if (!started) d.exponent = static_cast<int>(dot) - static_cast<int>(i) - (i < dot ? 1 : 0) + written;
    started = true;
    d.digits += text[i];
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

std::string ToCharsShortest(double v) {
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific).ptr);
}

TEST(ShortestTextTest, KnownTexts) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {-1.0, "-1"},
      {100.0, "100"},
      {0.1, "0.1"},
      {0.3, "0.3"},
      {-0.5, "-0.5"},
      {1.0 / 3.0, "0.3333333333333333"},
      {2.0 / 3.0, "0.6666666666666666"},
      {100.25, "100.25"},
      {512345.678, "512345.678"},
      {6123456.789, "6123456.789"},
      {-6123456.789, "-6123456.789"},
      {0.000123, "0.000123"},
      {1e15, "1000000000000000"},
      {1e16, "1e16"},
      {9999999999999998.0, "9999999999999998"},
      {1e-5, "0.00001"},
      {1.5e-5, "0.000015"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1e23, "1e23"},
      {1e300, "1e300"},
      {-1e-300, "-1e-300"},
      {5e-324, "5e-324"},
      {-5e-324, "-5e-324"},
      {DBL_MAX, "1.7976931348623157e308"},
      {-DBL_MIN, "-2.2250738585072014e-308"},
      {9007199254740992.0, "9007199254740992"},  // 2^53
      {9007199254740994.0, "9007199254740994"},  // 2^53 + 2
      {9007199254740993.0, "9007199254740992"},  // rounds to 2^53 when compiled
      {9007199254740995.0, "9007199254740996"},
      {18014398509481984.0, "1.8014398509481984e16"},  // 2^54
      {0.9999999999999999, "0.9999999999999999"},
      {0.99999999999999994, "0.9999999999999999"},
      {123456789012345680.0, "1.2345678901234568e17"},
      {0.5, "0.5"},
      {0.25, "0.25"},
      {1024.0, "1024"},
      {std::ldexp(1.0, -20), "9.5367431640625e-7"},
      {std::ldexp(1.0, 60), "1.152921504606847e18"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ShortestText(c.value), c.text);
  }
}

// Checks one value; false after reporting a failure.
bool CheckValue(double v) {
  if (!std::isfinite(v)) return true;
  char buffer[kMaxShortestChars + 1];
  char* end = WriteShortest(buffer, v);
  const auto length = static_cast<std::size_t>(end - buffer);
  if (length > kMaxShortestChars) {
    ADD_FAILURE() << "bits " << std::bit_cast<std::uint64_t>(v) << ": text too long";
    return false;
  }
  const std::string text(buffer, length);
  const double mine = StrToFloatDefault(text, std::nan(""));
  // Windows' C runtime (msvcrt, under Wine too) does not round every text correctly: it reads
  // 3.839223843572815e-239 as a neighbour of that value. Its strtod is a peer only elsewhere.
#ifdef _WIN32
  const double c = v;
#else
  const double c = std::strtod(text.c_str(), nullptr);
#endif
  const std::string reference = ToCharsShortest(v);
  if (std::bit_cast<std::uint64_t>(mine) != std::bit_cast<std::uint64_t>(v) ||
      std::bit_cast<std::uint64_t>(c) != std::bit_cast<std::uint64_t>(v) || Significant(text) != Significant(reference)) {
    ADD_FAILURE() << "bits " << std::bit_cast<std::uint64_t>(v) << ": " << text << " against " << reference;
    return false;
  }
  return true;
}

// Values of a survey (a few decimals), random bit patterns and short decimals of any magnitude.
TEST(ShortestTextTest, ReadsBackWithTheDigitsOfToChars) {
  std::setlocale(LC_ALL, "C");
  std::mt19937_64 random(20261216);
  int failures = 0;
  auto run = [&](double v) { return CheckValue(v) || ++failures <= 10; };
  long long checked = 0;

  // Random bit patterns over the whole range, subnormals included.
  for (int k = 0; k < 1'000'000; ++k, ++checked) {
    if (!run(std::bit_cast<double>(random()))) return;
  }
  // Survey-like: whole numbers of up to 12 digits with 0 to 9 decimals, and their neighbours.
  std::uniform_int_distribution<int> decimals(0, 9);
  std::uniform_int_distribution<int> wholeDigits(1, 12);
  for (int k = 0; k < 1'000'000; ++k) {
    const int d = decimals(random);
    const auto n = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(std::pow(10.0, wholeDigits(random))));
    const double v = static_cast<double>(k % 2 == 0 ? n : -n) / std::pow(10.0, d);
    if (!run(v) || !run(std::nextafter(v, 1e300)) || !run(std::nextafter(v, -1e300))) return;
    checked += 3;
  }
  // Decimals of 1 to 17 digits with any exponent, through strtod.
  std::uniform_int_distribution<int> digitCount(1, 17);
  std::uniform_int_distribution<int> exponent(-330, 310);
  for (int k = 0; k < 1'000'000; ++k, ++checked) {
    std::string text = std::to_string(random() % 9 + 1);
    for (int i = digitCount(random); i > 1; --i) text += static_cast<char>('0' + random() % 10);
    text += "e" + std::to_string(exponent(random));
    if (!run(std::strtod(text.c_str(), nullptr))) return;
  }
  // Powers of two (whose lower neighbour is nearer) and their neighbours, near 2^53 and 2^-1074.
  for (int e = -1074; e < 1024; ++e, checked += 3) {
    const double p = std::ldexp(1.0, e);
    if (!run(p) || !run(std::nextafter(p, 0.0)) || !run(std::nextafter(p, 1e308))) return;
  }
  for (std::uint64_t n = (std::uint64_t{1} << 53) - 1000; n < (std::uint64_t{1} << 53) + 1000; ++n, checked += 3) {
    if (!run(static_cast<double>(n)) || !run(static_cast<double>(n) / 1e10) || !run(static_cast<double>(n) / 1e19)) {
      return;
    }
  }
  for (std::uint64_t m = 1; m < 100000; ++m, ++checked) {
    if (!run(std::bit_cast<double>(m))) return;
  }
  EXPECT_EQ(failures, 0);
  std::printf("checked %lld values\n", checked);
}

}  // namespace
}  // namespace lodrin
