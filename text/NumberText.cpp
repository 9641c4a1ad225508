#include "text/NumberText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/number_chars.h"
#include "platform/portable.h"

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

namespace {

// The full grammar of StrToFloatDefault, for any text; outOfRange (when given) is set for a
// valid text whose value is too large for a double.
double ParseFullText(std::string_view text, double defaultValue, bool* outOfRange) {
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

  // The exact reader (std::from_chars where the library has it) takes the unsigned part; it
  // wants '.' as the mark.
  const std::string_view body = text.substr(intBegin);
  double value = 0.0;
  std::from_chars_result result{};
  if (hasMark && mark == ',') {
    std::string copy(body);
    copy[intEnd - intBegin] = '.';
    result = platform::ReadDoubleChars(copy.data(), copy.data() + copy.size(), value);
    if (result.ec == std::errc() && result.ptr != copy.data() + copy.size()) return defaultValue;
  } else {
    result = platform::ReadDoubleChars(body.data(), body.data() + body.size(), value);
    if (result.ec == std::errc() && result.ptr != body.data() + body.size()) return defaultValue;
  }
  // Out of range: a value too large for a double gives the default, as an invalid text does,
  // so that a number read from text is never an infinity; one too small keeps what it rounds to
  // (a signed zero here; the reader gives the subnormals itself).
  if (result.ec == std::errc::result_out_of_range) {
    if (LeadingExponent(text, intBegin, intEnd, fracBegin, fracEnd, exponent) > 0) {
      if (outOfRange != nullptr) *outOfRange = true;
      return defaultValue;
    }
    value = 0.0;
  } else if (result.ec != std::errc()) {
    return defaultValue;  // not reached for validated text
  }
  return negative ? -value : value;
}

}  // namespace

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
  return ParseFullText(text, defaultValue, nullptr);
}

bool NumberOutOfRange(std::string_view text) {
  bool outOfRange = false;
  ParseFullText(text, 0.0, &outOfRange);
  return outOfRange;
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

// 10^0 to 10^19: every power of ten a 64-bit integer holds.
constexpr std::uint64_t kPow10To19[20] = {1ULL,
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

// The number of decimal digits of v (1 for 0).
int DigitCount(std::uint64_t v) {
  v |= 1;
  // floor(log10(2^bits)) is the digit count less one, or one less again.
  const int estimate = (static_cast<int>(std::bit_width(v)) * 1233) >> 12;
  return estimate + (v >= kPow10To19[estimate] ? 1 : 0);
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
  const auto bits = BitCopy<std::uint64_t>(value);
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
  const auto bits = BitCopy<std::uint64_t>(value);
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
    return platform::WriteFixedChars(first, value, decimals);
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

namespace {

__extension__ using UInt128 = unsigned __int128;

// The same powers as doubles, all exact.
constexpr double kPow10Double[20] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                     1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

// Writes the significant digits [digits, digits + count) whose first digit stands for
// 10^exponent in the shortest text's notation (see the header) and returns the end.
char* WriteNotation(char* p, const char* digits, int count, int exponent) {
  while (count > 1 && digits[count - 1] == '0') --count;
  const auto n = static_cast<std::size_t>(count);
  if (exponent >= -5 && exponent < 16) {
    if (exponent < 0) {
      *p++ = '0';
      *p++ = '.';
      for (int k = -1; k > exponent; --k) *p++ = '0';
      std::memcpy(p, digits, n);
      return p + n;
    }
    const auto whole = static_cast<std::size_t>(exponent + 1);
    if (n <= whole) {
      std::memcpy(p, digits, n);
      std::memset(p + n, '0', whole - n);
      return p + whole;
    }
    std::memcpy(p, digits, whole);
    p += whole;
    *p++ = '.';
    std::memcpy(p, digits + whole, n - whole);
    return p + (n - whole);
  }
  *p++ = digits[0];
  if (n > 1) {
    *p++ = '.';
    std::memcpy(p, digits + 1, n - 1);
    p += n - 1;
  }
  *p++ = 'e';
  if (exponent < 0) {
    *p++ = '-';
    exponent = -exponent;
  }
  char reversed[4];
  int length = 0;
  do {
    reversed[length++] = static_cast<char>('0' + exponent % 10);
    exponent /= 10;
  } while (exponent != 0);
  while (length > 0) *p++ = reversed[--length];
  return p;
}

// The shortest text of magnitude = mantissa * 2^exp2 when it is n / 10^d with n below 2^53 and
// 10^d exact, which covers the values of a survey (a few decimals). For d = 0, 1, ... n is the
// integer nearest to magnitude * 10^d, computed exactly in 128 bits; the first d whose n reads
// back is taken. Why that text is the right one:
//  - reads back: n and 10^d are exact doubles, so n / 10^d in double arithmetic is the correctly
//    rounded value of the decimal n / 10^d, which is what the parser gives for its text;
//  - shortest: the values that read back as magnitude form an interval around it. Texts with d
//    decimals lie on a grid of step 10^-d, and each coarser grid is part of a finer one, so the
//    smallest d with a grid point inside the interval gives the fewest significant digits;
//  - closest: when the interval is symmetric (the mantissa is not a power of two), the nearest
//    grid point lies inside it whenever any does, so the first d found is that smallest d, and
//    the nearest point is the closest text of its length. For a power of two the lower half of
//    the interval is narrower, so a point above might read back where the nearest does not:
//    only d = 0 (an integer, nothing coarser exists) is taken for those.
// False sends the value to the exact path.
bool ShortestScaled(std::uint64_t mantissa, int exp2, bool powerOfTwo, double magnitude, std::uint64_t& n, int& d) {
  if (exp2 >= 0) {
    // 2^52 up to 2^53 are whole numbers written as they are; beyond that the exact path.
    if (exp2 > 0) return false;
    n = mantissa;
    d = 0;
    return true;
  }
  const int k = -exp2;
  // mantissa * 10^19 < 2^117: from k = 118 on every scaled value rounds to 0.
  if (k > 117) return false;
  const UInt128 mask = (UInt128{1} << k) - 1;
  const UInt128 half = UInt128{1} << (k - 1);
  for (int digits = 0; digits < 20; ++digits) {
    const UInt128 product = UInt128{mantissa} * kPow10To19[digits];
    auto q = static_cast<std::uint64_t>(product >> k);
    const UInt128 rest = product & mask;
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    if (q >= (std::uint64_t{1} << 53)) return false;  // larger d only gives more digits
    if (q != 0 && static_cast<double>(q) / kPow10Double[digits] == magnitude) {
      if (powerOfTwo && digits > 0) return false;
      n = q;
      d = digits;
      return true;
    }
  }
  return false;
}

// A nonnegative integer of up to kLimbs * 32 bits, enough for mantissa * 10^324 and for
// 10 * 10^309, the largest numbers the exact path forms.
class BigNumber {
 public:
  static constexpr int kLimbs = 40;

  explicit BigNumber(std::uint64_t v) {
    while (v != 0) {
      limbs_[static_cast<std::size_t>(size_++)] = static_cast<std::uint32_t>(v);
      v >>= 32;
    }
  }

  bool IsZero() const { return size_ == 0; }

  void MultiplySmall(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t t = std::uint64_t{limbs_[Index(i)]} * factor + carry;
      limbs_[Index(i)] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_[Index(size_++)] = static_cast<std::uint32_t>(carry);
  }

  void MultiplyPow10(int exponent) {
    for (; exponent >= 9; exponent -= 9) MultiplySmall(1000000000);
    if (exponent > 0) MultiplySmall(static_cast<std::uint32_t>(kPow10To19[exponent]));
  }

  void ShiftLeft(int bits) {
    if (size_ == 0) return;
    const int limbs = bits / 32;
    const int shift = bits % 32;
    std::uint32_t spill = 0;
    if (shift != 0) {
      spill = limbs_[Index(size_ - 1)] >> (32 - shift);
      for (int i = size_ - 1; i > 0; --i) {
        limbs_[Index(i)] = (limbs_[Index(i)] << shift) | (limbs_[Index(i - 1)] >> (32 - shift));
      }
      limbs_[0] <<= shift;
    }
    for (int i = size_ - 1; i >= 0; --i) limbs_[Index(i + limbs)] = limbs_[Index(i)];
    for (int i = 0; i < limbs; ++i) limbs_[Index(i)] = 0;
    size_ += limbs;
    if (spill != 0) limbs_[Index(size_++)] = spill;
  }

  // this -= other; other must not be larger.
  void Subtract(const BigNumber& other) {
    std::int64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      std::int64_t t = std::int64_t{limbs_[Index(i)]} - borrow - (i < other.size_ ? std::int64_t{other.limbs_[Index(i)]} : 0);
      borrow = t < 0 ? 1 : 0;
      if (t < 0) t += std::int64_t{1} << 32;
      limbs_[Index(i)] = static_cast<std::uint32_t>(t);
    }
    while (size_ > 0 && limbs_[Index(size_ - 1)] == 0) --size_;
  }

  friend int Compare(const BigNumber& a, const BigNumber& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i) {
      if (a.limbs_[Index(i)] != b.limbs_[Index(i)]) return a.limbs_[Index(i)] < b.limbs_[Index(i)] ? -1 : 1;
    }
    return 0;
  }

 private:
  static std::size_t Index(int i) { return static_cast<std::size_t>(i); }

  std::array<std::uint32_t, kLimbs> limbs_{};
  int size_ = 0;
};

// The first 18 significant digits of magnitude = mantissa * 2^exp2 (ASCII), the decimal
// exponent of the first one, and whether anything nonzero follows them, by exact long division.
void ExactDigits(std::uint64_t mantissa, int exp2, double magnitude, char (&digits)[18], int& exponent, bool& sticky) {
  BigNumber r(mantissa);
  BigNumber s(1);
  if (exp2 >= 0) {
    r.ShiftLeft(exp2);
  } else {
    s.ShiftLeft(-exp2);
  }
  // An estimate, off by at most one, corrected below.
  exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  if (exponent >= 0) {
    s.MultiplyPow10(exponent);
  } else {
    r.MultiplyPow10(-exponent);
  }
  // Now magnitude / 10^exponent = r / s; bring it into [1, 10).
  while (Compare(r, s) < 0) {
    r.MultiplySmall(10);
    --exponent;
  }
  for (;;) {
    BigNumber ten = s;
    ten.MultiplySmall(10);
    if (Compare(r, ten) < 0) break;
    s = ten;
    ++exponent;
  }
  for (std::size_t i = 0; i < 18; ++i) {
    char digit = '0';
    while (Compare(r, s) >= 0) {
      r.Subtract(s);
      ++digit;
    }
    digits[i] = digit;
    r.MultiplySmall(10);
  }
  sticky = !r.IsZero();
}

// Whether the text of the given digits reads back as exactly magnitude.
bool ReadsBack(const char* digits, int count, int exponent, double magnitude) {
  char text[kMaxShortestChars];
  const char* end = WriteNotation(text, digits, count, exponent);
  return StrToFloatDefault(std::string_view(text, static_cast<std::size_t>(end - text)), std::nan("")) == magnitude;
}

// The texts of p significant digits next to magnitude: the digits cut after p (below or at it)
// and one unit more in the last place (above it), with how magnitude lies between them.
struct Neighbours {
  char below[18];
  char above[18];
  int aboveExponent = 0;
  bool exact = false;  // below is magnitude itself
  int order = 0;       // magnitude - below against half a unit: -1, 0 or 1
};

Neighbours NeighboursAt(const char (&digits)[18], int exponent, bool sticky, int p) {
  Neighbours n;
  const auto count = static_cast<std::size_t>(p);
  std::memcpy(n.below, digits, count);
  bool restZero = !sticky;
  for (std::size_t i = count; i < 18; ++i) restZero = restZero && digits[i] == '0';
  n.exact = restZero;
  bool beyondHalf = sticky;
  for (std::size_t i = count + 1; i < 18; ++i) beyondHalf = beyondHalf || digits[i] != '0';
  const char next = digits[count];
  n.order = next > '5' ? 1 : next < '5' ? -1 : beyondHalf ? 1 : 0;
  std::memcpy(n.above, digits, count);
  n.aboveExponent = exponent;
  std::size_t i = count;
  while (i > 0 && n.above[i - 1] == '9') n.above[--i] = '0';
  if (i > 0) {
    ++n.above[i - 1];
  } else {
    // 9...9 and one more is the next power of ten.
    n.above[0] = '1';
    ++n.aboveExponent;
  }
  return n;
}

// The shortest text of any finite nonzero magnitude: for p = 1..17 significant digits, the two
// neighbours of p digits are the nearest texts of that length on either side, so some text of
// p digits reads back exactly when one of them does, and whatever reads back with p digits does
// with p + 1. Most values that miss the fast path need 16 or 17 digits, so 15 and 16 are tried
// first and fewer digits are found by bisection below 15. The nearer neighbour of 17 digits is
// the correctly rounded text, which always reads back. At the fewest p, the nearer neighbour
// that reads back is taken.
char* WriteShortestExact(char* p, std::uint64_t mantissa, int exp2, double magnitude) {
  char digits[18];
  int exponent = 0;
  bool sticky = false;
  ExactDigits(mantissa, exp2, magnitude, digits, exponent, sticky);
  struct Judged {
    Neighbours n;
    bool belowOk = false;
    bool aboveOk = false;
    bool Works() const { return belowOk || aboveOk; }
  };
  auto judge = [&](int count) {
    Judged j{NeighboursAt(digits, exponent, sticky, count)};
    if (j.n.exact) {
      j.belowOk = true;
    } else if (count == 17) {
      j.belowOk = j.n.order < 0 || (j.n.order == 0 && (j.n.below[16] - '0') % 2 == 0);
      j.aboveOk = !j.belowOk;
    } else {
      j.belowOk = ReadsBack(j.n.below, count, exponent, magnitude);
      j.aboveOk = ReadsBack(j.n.above, count, j.n.aboveExponent, magnitude);
    }
    return j;
  };
  int count = 15;
  Judged best = judge(count);
  if (best.Works()) {
    int low = 1;
    int high = 15;
    while (low < high) {
      const int mid = (low + high) / 2;
      const Judged j = judge(mid);
      if (j.Works()) {
        high = mid;
        best = j;
      } else {
        low = mid + 1;
      }
    }
    count = high;
  } else {
    count = 16;
    best = judge(count);
    if (!best.Works()) {
      count = 17;
      best = judge(count);
    }
  }
  const Neighbours& n = best.n;
  bool takeBelow = best.belowOk;
  if (best.belowOk && best.aboveOk) {
    // The nearer one; on a tie the one with an even last digit.
    takeBelow = n.order < 0 || (n.order == 0 && (n.below[count - 1] - '0') % 2 == 0);
  }
  return takeBelow ? WriteNotation(p, n.below, count, exponent) : WriteNotation(p, n.above, count, n.aboveExponent);
}

}  // namespace

char* WriteShortest(char* first, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  char* p = first;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    if (fraction != 0) {
      std::memcpy(p, "nan", 3);
      return p + 3;
    }
    if ((bits >> 63) != 0) *p++ = '-';
    std::memcpy(p, "inf", 3);
    return p + 3;
  }
  if ((bits >> 63) != 0) *p++ = '-';
  if (biased == 0 && fraction == 0) {
    *p = '0';
    return p + 1;
  }
  const double magnitude = std::fabs(value);
  const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int exp2 = biased == 0 ? -1074 : biased - 1075;
  std::uint64_t n = 0;
  int d = 0;
  if (ShortestScaled(mantissa, exp2, fraction == 0 && biased > 1, magnitude, n, d)) {
    char digits[20];
    int count = 0;
    for (std::uint64_t rest = n; rest != 0; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
    std::reverse(digits, digits + count);
    return WriteNotation(p, digits, count, count - 1 - d);
  }
  return WriteShortestExact(p, mantissa, exp2, magnitude);
}

std::string ShortestText(double value) {
  char buffer[kMaxShortestChars];
  return std::string(buffer, WriteShortest(buffer, value));
}

std::string FormatGeneral(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0.0) return "0";
  // d.dddddddddddddde±x: the value rounded to 15 significant digits.
  char buffer[40];
  const char* end = platform::WriteScientificChars(buffer, value, 14);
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
