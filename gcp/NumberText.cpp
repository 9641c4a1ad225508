#include "gcp/NumberText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// Powers of ten that doubles hold exactly.
constexpr double kExactPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

double StrToFloatDefault(std::string_view text, double defaultValue) {
  // The usual text first, in one pass: a sign, digits, optionally '.' and digits, nothing else,
  // at most 15 digits (a GCP file's numbers). Those digits make an integer below 2^53, and 10^k
  // up to 10^22 is exact too, so one division is correctly rounded: the value std::from_chars
  // gives. Without an exponent such a value stays below 10^15, so nothing here can overflow.
  // Any other text takes the full path below.
  {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    std::uint64_t digits = 0;  // wraps for long runs, which are not taken here
    const char* const intBegin = p;
    while (p != end && IsDigit(*p)) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    std::size_t count = static_cast<std::size_t>(p - intBegin);
    std::size_t fracDigits = 0;
    if (p != end && *p == '.') {
      const char* const fracBegin = ++p;
      while (p != end && IsDigit(*p)) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
      fracDigits = static_cast<std::size_t>(p - fracBegin);
      count += fracDigits;
    }
    if (p == end && count > 0 && count <= 15) {
      const double magnitude = static_cast<double>(digits) / kExactPow10[fracDigits];
      return negative ? -magnitude : magnitude;
    }
  }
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
  // Out of range: a value too large for a double gives the default, as an invalid text does,
  // so that a number read from text is never an infinity; one too small keeps what it rounds to
  // (a signed zero here; from_chars gives the subnormals itself).
  if (result.ec == std::errc::result_out_of_range) {
    if (LeadingExponent(text, intBegin, intEnd, fracBegin, fracEnd, exponent) > 0) return defaultValue;
    value = 0.0;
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
[[gnu::always_inline]] inline bool ScaledExact(std::uint64_t mantissa, int exp2, std::uint64_t scale, std::uint64_t& scaled) {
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
  // Branch-free: which way a value rounds is as good as random.
  q += static_cast<std::uint64_t>((rest > half) | ((rest == half) & ((q & 1) != 0)));
  scaled = q;
  return true;
}

// The number of decimal digits of v (1 for 0).
int DigitCount(std::uint64_t v) {
  static constexpr std::uint64_t kPowers[20] = {1ULL,
                                                10ULL,
                                                100ULL,
                                                1000ULL,
                                                10000ULL,
                                                100000ULL,
                                                1000000ULL,
                                                10000000ULL,
                                                100000000ULL,
                                                1000000000ULL,
                                                10000000000ULL,
                                                100000000000ULL,
                                                1000000000000ULL,
                                                10000000000000ULL,
                                                100000000000000ULL,
                                                1000000000000000ULL,
                                                10000000000000000ULL,
                                                100000000000000000ULL,
                                                1000000000000000000ULL,
                                                10000000000000000000ULL};
  v |= 1;
  // floor(log10(2^bits)) is the digit count less one, or one less again.
  const int estimate = (static_cast<int>(std::bit_width(v)) * 1233) >> 12;
  return estimate + (v >= kPowers[estimate] ? 1 : 0);
}

// Writes the text of scaled / 10^decimals with `decimals` digits after '.' (none and no '.'
// for 0), right to left straight into place, two integer digits at a time. Inlined with a
// constant `decimals`, every division is a multiplication.
[[gnu::always_inline]] inline char* WriteScaled(char* p, std::uint64_t scaled, int decimals) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  const int digits = std::max(DigitCount(scaled), decimals + 1);
  char* const end = p + digits + (decimals > 0 ? 1 : 0);
  char* t = end;
  for (int k = 0; k < decimals; ++k) {
    *--t = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  }
  if (decimals > 0) *--t = '.';
  while (scaled >= 100) {
    const auto pair = static_cast<std::size_t>(scaled % 100) * 2;
    scaled /= 100;
    *--t = kPairs[pair + 1];
    *--t = kPairs[pair];
  }
  if (scaled >= 10) {
    const auto pair = static_cast<std::size_t>(scaled) * 2;
    *--t = kPairs[pair + 1];
    *--t = kPairs[pair];
  } else {
    *--t = static_cast<char>('0' + scaled);
  }
  return end;
}

// Four ASCII digits of 0..9999 with leading zeros, the first digit in the lowest byte.
constexpr std::array<std::uint32_t, 10000> MakeFourDigits() {
  std::array<std::uint32_t, 10000> table{};
  for (std::uint32_t i = 0; i < table.size(); ++i) {
    table[i] = (i / 1000 + '0') | ((i / 100 % 10 + '0') << 8) | ((i / 10 % 10 + '0') << 16) | ((i % 10 + '0') << 24);
  }
  return table;
}
// '.' and three ASCII digits of 0..999, '.' in the lowest byte.
constexpr std::array<std::uint32_t, 1000> MakePointThree() {
  std::array<std::uint32_t, 1000> table{};
  for (std::uint32_t i = 0; i < table.size(); ++i) {
    table[i] = '.' | ((i / 100 + '0') << 8) | ((i / 10 % 10 + '0') << 16) | ((i % 10 + '0') << 24);
  }
  return table;
}
alignas(64) constexpr std::array<std::uint32_t, 10000> kFourDigits = MakeFourDigits();
alignas(64) constexpr std::array<std::uint32_t, 1000> kPointThree = MakePointThree();

// The file's own 3 decimals of a value below 10^8: |value| as its whole part and thousandths,
// rounded as correctly rounded decimal conversion rounds (ties to even). value = m / 2^k
// exactly, so the whole part is m >> k and the thousandths are the fraction bits times 1000,
// shifted, with the bits shifted out giving the rounding. False for magnitudes from 2^27 on
// (whole parts of 10^8 and more included), infinities and NaNs.
[[gnu::always_inline]] inline bool SplitThree(double value, bool& negative, std::uint32_t& whole,
                                              std::uint32_t& thousandths) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  negative = (bits >> 63) != 0;
  const int k = 1075 - static_cast<int>((bits >> 52) & 0x7FF);
  if (k < 26) return false;  // 2^27 and more, infinities, NaNs
  if (k >= 64) {
    // Below 2^-11, so below 0.0005: zeros and subnormals included, all round to 0.000.
    whole = 0;
    thousandths = 0;
    return true;
  }
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const std::uint64_t mask = (std::uint64_t{1} << k) - 1;
  std::uint64_t high = mantissa >> k;
  const std::uint64_t product = (mantissa & mask) * 1000;  // below 2^63
  std::uint64_t low = product >> k;
  const std::uint64_t rest = product & mask;
  const std::uint64_t half = std::uint64_t{1} << (k - 1);
  // Branch-free: which way a value rounds is as good as random.
  low += static_cast<std::uint64_t>((rest > half) | ((rest == half) & ((low & 1) != 0)));
  const std::uint64_t carry = low >= 1000 ? 1 : 0;  // .9995 and up rounds to the next whole
  high += carry;
  low -= carry * 1000;
  if (high >= 100000000) return false;
  whole = static_cast<std::uint32_t>(high);
  thousandths = static_cast<std::uint32_t>(low);
  return true;
}

// The eight ASCII digits of whole < 10^8 with leading zeros (the first in the lowest byte),
// and how many of them are leading zeros (0..7: the ones digit always shows).
[[gnu::always_inline]] inline std::uint64_t EightDigits(std::uint32_t whole, int& leadingZeros) {
  const std::uint32_t high = whole / 10000;
  const std::uint64_t text = kFourDigits[high] | (std::uint64_t{kFourDigits[whole - high * 10000]} << 32);
  leadingZeros = std::countr_zero((text ^ 0x3030303030303030ULL) | (0xFFULL << 56)) >> 3;
  return text;
}

// Writes the text of SplitThree's parts ("-" when negative, the whole digits, '.', three
// digits) at p and returns the end; writes up to 8 bytes past the digits, which the caller's
// room holds.
[[gnu::always_inline]] inline char* WriteThree(char* p, bool negative, std::uint64_t text, int leadingZeros,
                                               std::uint32_t thousandths) {
  *p = '-';
  p += negative ? 1 : 0;
  const std::uint64_t shown = text >> (8 * leadingZeros);
  std::memcpy(p, &shown, 8);
  p += 8 - leadingZeros;
  std::memcpy(p, &kPointThree[thousandths], 4);
  return p + 4;
}

// value * 10^decimals rounded as the fixed text rounds it, with the sign apart; false for
// infinities, NaNs and magnitudes beyond the exact 64-bit path. Inlined with a constant
// `decimals`, the scaling has constant factors.
[[gnu::always_inline]] inline bool ScaledValue(double value, int decimals, bool& negative, std::uint64_t& scaled) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exp2 = -1074;
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exp2 = biased - 1075;
  }
  return biased != 0x7FF && ScaledExact(mantissa, exp2, kPow10[decimals], scaled);
}

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

}  // namespace

char* WriteFixed(char* first, double value, int decimals) {
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  bool negative = false;
  // The file's own 3 decimals of values below 10^8: digits from tables.
  std::uint32_t whole = 0;
  std::uint32_t thousandths = 0;
  if (kLittleEndian && decimals == 3 && SplitThree(value, negative, whole, thousandths)) {
    int leadingZeros = 0;
    const std::uint64_t text = EightDigits(whole, leadingZeros);
    return WriteThree(first, negative, text, leadingZeros, thousandths);
  }
  // Other decimals, and 3 for larger magnitudes, with constant divisors for 3.
  const bool three = decimals == 3;
  std::uint64_t scaled = 0;
  if (!(three ? ScaledValue(value, 3, negative, scaled) : ScaledValue(value, decimals, negative, scaled))) {
    // Infinities, NaNs and magnitudes beyond the exact 64-bit path.
    return std::to_chars(first, first + kMaxFixedChars, value, std::chars_format::fixed, decimals).ptr;
  }
  char* p = first;
  *p = '-';
  p += negative ? 1 : 0;
  if (three) return WriteScaled(p, scaled, 3);
  return WriteScaled(p, scaled, decimals);
}

namespace {

// The field of any value the fast path does not take: the text in a buffer, then padded.
[[gnu::noinline]] char* WriteFixedFieldSlow(char* first, double value, int decimals, std::size_t width) {
  char text[kMaxFixedChars];
  const char* end = WriteFixed(text, value, decimals);
  const auto length = static_cast<std::size_t>(end - text);
  char* p = first;
  if (length < width) {
    std::memset(p, ' ', width - length);
    p += width - length;
  }
  std::memcpy(p, text, length);
  return p + length;
}

// The common field: 3 decimals, a value below 10^8 and a width up to kMaxFieldWidth, straight
// into place: spaces over the whole field first, then the text at its right end (the stores may
// run past the field, into the caller's room). Null for any other value.
[[gnu::always_inline]] inline char* WriteThreeField(char* first, double value, std::size_t width) {
  bool negative = false;
  std::uint32_t whole = 0;
  std::uint32_t thousandths = 0;
  if (!kLittleEndian || width > kMaxFieldWidth || !SplitThree(value, negative, whole, thousandths)) return nullptr;
  int leadingZeros = 0;
  const std::uint64_t text = EightDigits(whole, leadingZeros);
  const auto length = static_cast<std::size_t>(negative) + static_cast<std::size_t>(8 - leadingZeros) + 4;
  std::memcpy(first, "                ", kMaxFieldWidth);
  return WriteThree(length < width ? first + (width - length) : first, negative, text, leadingZeros, thousandths);
}

}  // namespace

char* WriteFixedField(char* first, double value, int decimals, std::size_t width) {
  if (decimals == 3) {
    if (char* end = WriteThreeField(first, value, width)) return end;
  }
  return WriteFixedFieldSlow(first, value, decimals, width);
}

char* WriteDecimal(char* first, std::uint64_t value) {
  if (kLittleEndian && value < 100000000) {
    int leadingZeros = 0;
    const std::uint64_t text = EightDigits(static_cast<std::uint32_t>(value), leadingZeros);
    const std::uint64_t shown = text >> (8 * leadingZeros);
    std::memcpy(first, &shown, 8);
    return first + (8 - leadingZeros);
  }
  return std::to_chars(first, first + 24, value).ptr;
}

void AppendFixed(std::string& out, double value, int decimals, std::size_t width) {
  char buffer[kFixedFieldRoom];
  if (width <= kMaxFieldWidth) {
    out.append(buffer, static_cast<std::size_t>(WriteFixedField(buffer, value, decimals, width) - buffer));
    return;
  }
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
