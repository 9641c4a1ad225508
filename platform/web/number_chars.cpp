// Number text from the C library's snprintf and strtod, for the web build: its C++ library has
// std::to_chars and std::from_chars for integers only. Its C library (musl) prints and reads
// decimal text exactly, correctly rounded, and without regard to the locale; so gives glibc in
// the "C" locale, where the tests compare these functions with the standard library's.
// Not for Windows: its C library's strtod is not correctly rounded.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/number_chars.h"

// The tests build this file beside the standard library's backend, in a namespace of its own.
#ifndef LODRIN_NUMBER_CHARS_NAMESPACE
#define LODRIN_NUMBER_CHARS_NAMESPACE platform
#endif

namespace lodrin::LODRIN_NUMBER_CHARS_NAMESPACE {

namespace {

// Room for any "%.*e" text of up to 17 digits.
constexpr std::size_t kTextRoom = 48;

// The text snprintf writes for format with one precision and the value, copied to first.
char* Print(char* first, const char* format, int precision, double value) {
  char small[64];
  const int length = std::snprintf(small, sizeof small, format, precision, value);
  if (length < 0) return first;
  if (static_cast<std::size_t>(length) < sizeof small) {
    std::memcpy(first, small, static_cast<std::size_t>(length));
  } else {
    std::string large(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(large.data(), large.size(), format, precision, value);
    std::memcpy(first, large.data(), static_cast<std::size_t>(length));
  }
  return first + length;
}

// printf writes "-nan" for a NaN with its sign bit set, as std::to_chars does; infinities as
// "inf" and "-inf". Both print these with "%f" and "%e" alike.
char* NotFinite(char* first, double value) {
  char* p = first;
  if (std::signbit(value)) *p++ = '-';
  std::memcpy(p, std::isnan(value) ? "nan" : "inf", 3);
  return p + 3;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a '.' text of digits (no sign, no spaces), correctly rounded.
double ReadExact(const char* first, std::size_t length) {
  char small[128];
  if (length < sizeof small) {
    std::memcpy(small, first, length);
    small[length] = '\0';
    return std::strtod(small, nullptr);
  }
  const std::string large(first, length);
  return std::strtod(large.c_str(), nullptr);
}

}  // namespace

// The shortest text. The digits: for p = 1, 2, ... up to 17 (which always reads back), the value
// rounded to p significant digits ("%.*e", exact, ties to even) is the closest p-digit text; the
// first p at which it reads back gives the digits. Next to a power of two the values reading
// back as this one lie closer below it than above, so a p-digit text one unit above the rounded
// one may read back where the rounded one (below) does not: it is tried too, and is then the
// closest text of p digits that does.
// The form: with the digits d1...dn and the decimal exponent e (value = d1.d2...dn * 10^e),
// "%e" takes n + (n > 1) + 2 + max(2, digits of |e|) characters, "%f" max(n, e + 1) + (n > e + 1)
// for e >= 0 and 1 + 1 + (-e - 1) + n for e < 0; the shorter wins, "%f" on a tie. A whole number
// in "%f" shows its exact digits, as many as the shortest digits and their zeros, and closer.
char* WriteShortestChars(char* first, double value) {
  if (!std::isfinite(value)) return NotFinite(first, value);
  char* p = first;
  if (std::signbit(value)) *p++ = '-';
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0) {
    *p = '0';
    return p + 1;
  }
  char text[kTextRoom];
  char digits[17];
  int count = 0;
  int exponent = 0;
  for (int precision = 1; precision <= 17; ++precision) {
    const int length = std::snprintf(text, sizeof text, "%.*e", precision - 1, magnitude);
    const char* e = std::strchr(text, 'e');
    // text: d[.ddd]e±xx
    count = 0;
    for (const char* c = text; c < e; ++c)
      if (IsDigit(*c)) digits[count++] = *c;
    exponent = std::atoi(e + 1);
    if (ReadExact(text, static_cast<std::size_t>(length)) == magnitude) break;
    if (precision == 17) break;  // not reached: 17 digits always read back
    // One unit more in the last place, carried; 9...9 becomes 1 with the next exponent.
    char up[17];
    std::memcpy(up, digits, static_cast<std::size_t>(count));
    int upExponent = exponent;
    int i = count - 1;
    while (i >= 0 && up[i] == '9') up[i--] = '0';
    if (i >= 0) {
      ++up[i];
    } else {
      up[0] = '1';
      ++upExponent;
    }
    char upText[kTextRoom];
    // The digits as a whole number: d1...dn e(exponent - n + 1).
    const int upLength = std::snprintf(upText, sizeof upText, "%.*se%d", count, up, upExponent - (count - 1));
    if (ReadExact(upText, static_cast<std::size_t>(upLength)) == magnitude) {
      std::memcpy(digits, up, static_cast<std::size_t>(count));
      exponent = upExponent;
      break;
    }
  }
  while (count > 1 && digits[count - 1] == '0') --count;  // after a carry: 10 -> 1

  const int absExponent = exponent < 0 ? -exponent : exponent;
  const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + (absExponent >= 100 ? 3 : 2);
  const int fixedLength =
      exponent >= 0 ? std::max(count, exponent + 1) + (count > exponent + 1 ? 1 : 0) : 2 + (-exponent - 1) + count;
  if (fixedLength <= scientificLength) {
    if (exponent >= count - 1) {
      // A whole number (every double from 2^53 up is one, and below that the digits name one
      // exactly): its exact digits, as long as the shortest digits with zeros and closer.
      return Print(p, "%.*f", 0, magnitude);
    }
    if (exponent >= 0) {
      for (int i = 0; i <= exponent; ++i) *p++ = digits[i];
      if (count > exponent + 1) {
        *p++ = '.';
        for (int i = exponent + 1; i < count; ++i) *p++ = digits[i];
      }
    } else {
      *p++ = '0';
      *p++ = '.';
      for (int i = 0; i < -exponent - 1; ++i) *p++ = '0';
      for (int i = 0; i < count; ++i) *p++ = digits[i];
    }
    return p;
  }
  *p++ = digits[0];
  if (count > 1) {
    *p++ = '.';
    for (int i = 1; i < count; ++i) *p++ = digits[i];
  }
  *p++ = 'e';
  *p++ = exponent < 0 ? '-' : '+';
  if (absExponent >= 100) *p++ = static_cast<char>('0' + absExponent / 100);
  *p++ = static_cast<char>('0' + absExponent / 10 % 10);
  *p++ = static_cast<char>('0' + absExponent % 10);
  return p;
}

char* WriteFixedChars(char* first, double value, int decimals) {
  if (!std::isfinite(value)) return NotFinite(first, value);
  return Print(first, "%.*f", decimals, value);
}

char* WriteScientificChars(char* first, double value, int digitsAfterPoint) {
  if (!std::isfinite(value)) return NotFinite(first, value);
  return Print(first, "%.*e", digitsAfterPoint, value);
}

// The longest prefix from_chars takes is found here, then strtod reads just that prefix (so its
// own further forms, hexadecimal, '+' or leading spaces, never come in).
std::from_chars_result ReadDoubleChars(const char* first, const char* last, double& value) {
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  // "inf", "infinity", "nan" and "nan(letters, digits, _)" in any case.
  const auto startsWith = [&](const char* from, const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(last - from) < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if ((from[i] | 0x20) != word[i]) return false;
    return true;
  };
  if (startsWith(p, "inf")) {
    value = negative ? -HUGE_VAL : HUGE_VAL;
    return {p + (startsWith(p, "infinity") ? 8 : 3), std::errc()};
  }
  if (startsWith(p, "nan")) {
    const char* end = p + 3;
    if (end != last && *end == '(') {
      const char* q = end + 1;
      while (q != last && (IsDigit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_')) ++q;
      if (q != last && *q == ')') end = q + 1;
    }
    value = negative ? -std::nan("") : std::nan("");
    return {end, std::errc()};
  }
  const char* body = p;
  bool nonZero = false;
  std::size_t digitCount = 0;
  while (p != last && IsDigit(*p)) {
    nonZero = nonZero || *p != '0';
    ++digitCount;
    ++p;
  }
  if (p != last && *p == '.') {
    ++p;
    while (p != last && IsDigit(*p)) {
      nonZero = nonZero || *p != '0';
      ++digitCount;
      ++p;
    }
  }
  if (digitCount == 0) return {first, std::errc::invalid_argument};
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && IsDigit(*q)) {
      while (q != last && IsDigit(*q)) ++q;
      p = q;
    }
  }
  const double magnitude = ReadExact(body, static_cast<std::size_t>(p - body));
  if (std::isinf(magnitude) || (magnitude == 0.0 && nonZero)) return {p, std::errc::result_out_of_range};
  value = negative ? -magnitude : magnitude;
  return {p, std::errc()};
}

}  // namespace lodrin::LODRIN_NUMBER_CHARS_NAMESPACE
