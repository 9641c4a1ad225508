#include "gcp/NumberText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace lodrin {

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal exponent of the first significant digit of a validated mantissa whose digits
// are [intBegin, intEnd) and [fracBegin, fracEnd) of text, plus the written exponent.
long long LeadingExponent(std::string_view text, std::size_t intBegin, std::size_t intEnd, std::size_t fracBegin,
                          std::size_t fracEnd, long long exponent) {
  for (std::size_t k = intBegin; k < intEnd; ++k) {
    if (text[k] != '0') return static_cast<long long>(intEnd - k - 1) + exponent;
  }
  for (std::size_t k = fracBegin; k < fracEnd; ++k) {
    if (text[k] != '0') return -static_cast<long long>(k - fracBegin + 1) + exponent;
  }
  return 0;
}

}  // namespace

double StrToFloatDefault(std::string_view text, double defaultValue) {
  // Blanks around the number are ignored. The text is judged whole, however long: cutting it
  // could turn an invalid text into a valid one or change its value.
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  std::size_t begin = 0;
  while (begin < end && IsBlank(text[begin])) ++begin;
  text = text.substr(begin, end - begin);
  const std::size_t n = text.size();
  if (n == 0) return defaultValue;

  // The first '.' is the decimal mark; without one, the first ','. Any other '.' or ',' is an
  // ordinary character and makes the text invalid.
  const char mark = text.find('.') != std::string_view::npos ? '.' : ',';

  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
    if (n == 1) return defaultValue;
  }
  const std::size_t intBegin = i;
  while (i < n && IsDigit(text[i])) ++i;
  const std::size_t intEnd = i;
  std::size_t fracBegin = i;
  std::size_t fracEnd = i;
  bool hasMark = false;
  if (i < n && text[i] == mark) {
    hasMark = true;
    fracBegin = ++i;
    while (i < n && IsDigit(text[i])) ++i;
    fracEnd = i;
  }
  long long exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool expNegative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      expNegative = text[i] == '-';
      ++i;
    }
    const std::size_t expBegin = i;
    while (i < n && IsDigit(text[i])) {
      // Saturates far beyond any exponent that still changes the result.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (i == expBegin) return defaultValue;
    if (expNegative) exponent = -exponent;
  }
  if (i != n) return defaultValue;

  const double zero = negative ? -0.0 : 0.0;
  // Both digit runs may be empty ("." or "-e5"): such a text holds the value 0.
  if (intBegin == intEnd && fracBegin == fracEnd) return zero;

  // Short plain decimals (survey coordinates): at most 15 digits make an integer below 2^53,
  // and 10^k up to 10^22 is exact too, so one division is correctly rounded, the same value
  // std::from_chars gives.
  const std::size_t intDigits = intEnd - intBegin;
  const std::size_t fracDigits = fracEnd - fracBegin;
  if (exponent == 0 && intDigits + fracDigits <= 15) {
    static constexpr double kExactPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t digits = 0;
    for (std::size_t k = intBegin; k < intEnd; ++k) digits = digits * 10 + static_cast<unsigned>(text[k] - '0');
    for (std::size_t k = fracBegin; k < fracEnd; ++k) digits = digits * 10 + static_cast<unsigned>(text[k] - '0');
    const double magnitude = static_cast<double>(digits) / kExactPow10[fracDigits];
    return negative ? -magnitude : magnitude;
  }

  // std::from_chars reads the unsigned part; it wants '.' as the mark.
  const std::string_view body = text.substr(intBegin);
  double value = 0.0;
  std::from_chars_result result{};
  if (hasMark && mark == ',') {
    std::string copy(body);
    copy[intEnd - intBegin] = '.';
    result = std::from_chars(copy.data(), copy.data() + copy.size(), value);
    if (result.ec == std::errc() && result.ptr != copy.data() + copy.size()) return defaultValue;
  } else {
    result = std::from_chars(body.data(), body.data() + body.size(), value);
    if (result.ec == std::errc() && result.ptr != body.data() + body.size()) return defaultValue;
  }
  if (result.ec == std::errc::result_out_of_range) {
    const bool overflow = LeadingExponent(text, intBegin, intEnd, fracBegin, fracEnd, exponent) > 0;
    value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc()) {
    return defaultValue;  // not reached for validated text
  }
  return negative ? -value : value;
}

namespace {

constexpr std::uint64_t kPow10[kMaxDecimals + 1] = {1,       10,       100,       1000,       10000,
                                                    100000,  1000000,  10000000,  100000000,  1000000000};

// value * 10^decimals rounded to the nearest integer, ties to even, when that is computed
// exactly in 64 bits; false otherwise. value = mantissa * 2^exp2 exactly, so the scaled value
// is mantissa * 10^d / 2^k: an integer product and one shift, with the bits shifted out giving
// the rounding exactly, which is how correctly rounded decimal conversion rounds.
bool ScaledExact(std::uint64_t mantissa, int exp2, std::uint64_t scale, std::uint64_t& scaled) {
  if (mantissa == 0) {
    scaled = 0;
    return true;
  }
  if (exp2 >= 0) {
    if (exp2 >= 64 || mantissa > (UINT64_MAX >> exp2) / scale) return false;
    scaled = (mantissa << exp2) * scale;
    return true;
  }
  if (mantissa > UINT64_MAX / scale) return false;
  const std::uint64_t product = mantissa * scale;
  const int k = -exp2;
  if (k > 64) {
    scaled = 0;  // product / 2^k < 1/2
    return true;
  }
  if (k == 64) {
    scaled = product > (std::uint64_t{1} << 63) ? 1 : 0;  // a tie goes to the even 0
    return true;
  }
  std::uint64_t q = product >> k;
  const std::uint64_t rest = product & ((std::uint64_t{1} << k) - 1);
  const std::uint64_t half = std::uint64_t{1} << (k - 1);
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  scaled = q;
  return true;
}

// The decimal digits of v, two at a time.
char* WriteDigits(char* p, std::uint64_t v) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char tmp[20];
  char* t = tmp + sizeof tmp;
  while (v >= 100) {
    const auto pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    *--t = kPairs[pair + 1];
    *--t = kPairs[pair];
  }
  if (v >= 10) {
    const auto pair = static_cast<std::size_t>(v) * 2;
    *--t = kPairs[pair + 1];
    *--t = kPairs[pair];
  } else {
    *--t = static_cast<char>('0' + v);
  }
  const auto count = static_cast<std::size_t>(tmp + sizeof tmp - t);
  std::memcpy(p, t, count);
  return p + count;
}

}  // namespace

char* WriteFixed(char* first, double value, int decimals) {
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exp2 = -1074;
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exp2 = biased - 1075;
  }
  const std::uint64_t scale = kPow10[decimals];
  std::uint64_t scaled = 0;
  if (biased == 0x7FF || !ScaledExact(mantissa, exp2, scale, scaled)) {
    // Infinities, NaNs and magnitudes beyond the exact 64-bit path.
    return std::to_chars(first, first + kMaxFixedChars, value, std::chars_format::fixed, decimals).ptr;
  }
  char* p = first;
  if (negative) *p++ = '-';
  if (decimals == 3) {
    // The file's own format: constant divisors compile to multiplications.
    p = WriteDigits(p, scaled / 1000);
    const auto fraction = static_cast<unsigned>(scaled % 1000);
    p[0] = '.';
    p[1] = static_cast<char>('0' + fraction / 100);
    p[2] = static_cast<char>('0' + fraction / 10 % 10);
    p[3] = static_cast<char>('0' + fraction % 10);
    return p + 4;
  }
  p = WriteDigits(p, scaled / scale);
  if (decimals > 0) {
    *p++ = '.';
    std::uint64_t fraction = scaled % scale;
    for (int k = decimals - 1; k >= 0; --k) {
      p[k] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    p += decimals;
  }
  return p;
}

void AppendFixed(std::string& out, double value, int decimals, std::size_t width) {
  char buffer[kMaxFixedChars];
  const char* end = WriteFixed(buffer, value, decimals);
  const auto length = static_cast<std::size_t>(end - buffer);
  if (length < width) out.append(width - length, ' ');
  out.append(buffer, length);
}

std::string FormatGeneral(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0.0) return "0";
  // d.dddddddddddddde±x: the value rounded to 15 significant digits.
  char buffer[40];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t ePos = text.find('e');
  int exponent = 0;
  std::from_chars(text.data() + ePos + (text[ePos + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  std::string digits;
  digits += text[0];
  digits.append(text.substr(2, ePos - 2));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string result;
  if (negative) result += '-';
  if (exponent >= -4 && exponent < 15) {
    if (exponent < 0) {
      result += "0.";
      result.append(static_cast<std::size_t>(-exponent - 1), '0');
      result += digits;
    } else {
      const auto intDigits = static_cast<std::size_t>(exponent + 1);
      if (digits.size() <= intDigits) {
        result += digits;
        result.append(intDigits - digits.size(), '0');
      } else {
        result.append(digits, 0, intDigits);
        result += '.';
        result.append(digits, intDigits);
      }
    }
  } else {
    result += digits[0];
    if (digits.size() > 1) {
      result += '.';
      result.append(digits, 1);
    }
    result += 'E';
    result += std::to_string(exponent);
  }
  return result;
}

}  // namespace lodrin
