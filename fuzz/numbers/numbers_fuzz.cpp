// Number text and the tokenizer over arbitrary bytes, each against a plain reference:
//  - StrToFloatDefault: the grammar is re-checked here character by character; a valid text
//    must give exactly what strtod gives for it (decimal mark turned into '.'), except that a
//    value too large for a double (strtod's HUGE_VAL) gives the default, as an invalid text does;
//  - WriteFixed must give exactly std::to_chars' fixed text, WriteFixedField the same text
//    right-aligned to the writer's width, and FormatGeneral must read back;
//  - WriteShortest must read back exactly (with StrToFloatDefault and strtod) and have the
//    significant digits of std::to_chars' shortest scientific text;
//  - ExtractToken/NextToken must split the text as a direct scan does.
// The first input byte selects the delimiters and the decimals; the rest is the text.
#include <cerrno>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "gcp/Tokenizer.h"
#include "text/NumberText.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number text in the form strtod reads ("C" locale), or false when the text is not a
// valid number. `digits` tells whether the mantissa has any digit.
bool Normalize(std::string_view text, std::string& out, bool& digits) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  const char mark = text.find('.') != std::string_view::npos ? '.' : ',';
  out.clear();
  std::size_t i = 0;
  if (text[i] == '+' || text[i] == '-') out.push_back(text[i++]);
  if (i == text.size()) return false;
  digits = false;
  while (i < text.size() && IsDigit(text[i])) out.push_back(text[i++]), digits = true;
  if (i < text.size() && text[i] == mark) {
    out.push_back('.');
    ++i;
    while (i < text.size() && IsDigit(text[i])) out.push_back(text[i++]), digits = true;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    out.push_back('e');
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.push_back(text[i++]);
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) out.push_back(text[i++]);
    if (i == start) return false;
  }
  return i == text.size();
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void CheckNumber(std::string_view text) {
  const double a = lodrin::StrToFloatDefault(text, 1.5);
  const double b = lodrin::StrToFloatDefault(text, -2.5);
  std::string normal;
  bool digits = false;
  if (!Normalize(text, normal, digits)) {
    if (a != 1.5 || b != -2.5) std::abort();
    return;
  }
  if (!digits) {
    // "." or "-e5": zero with the text's sign.
    if (!SameBits(a, b) || a != 0.0 || std::signbit(a) != (normal[0] == '-')) std::abort();
    return;
  }
  // Leading zeros of a huge exponent do not matter to strtod either.
  const double expected = std::strtod(normal.c_str(), nullptr);
  if (std::isinf(expected)) {
    // Overflow: the default, never an infinity.
    if (!SameBits(a, 1.5) || !SameBits(b, -2.5)) std::abort();
    return;
  }
  if (!SameBits(a, b) || !SameBits(a, expected)) std::abort();
}

void CheckFormats(const std::uint8_t* bytes, int decimals) {
  double value;
  std::memcpy(&value, bytes, sizeof value);
  char mine[lodrin::kMaxFixedChars + 1];
  char* end = lodrin::WriteFixed(mine, value, decimals);
  if (end < mine || static_cast<std::size_t>(end - mine) > lodrin::kMaxFixedChars) std::abort();
  char reference[lodrin::kMaxFixedChars + 64];
  const auto ref = std::to_chars(reference, reference + sizeof reference, value, std::chars_format::fixed, decimals);
  if (ref.ec != std::errc() || std::string_view(mine, end) != std::string_view(reference, ref.ptr)) std::abort();
  // The same text as a right-aligned field of the writer's widths.
  const std::string_view text(reference, ref.ptr);
  const std::size_t width = 10 + static_cast<std::size_t>(std::max(0, std::clamp(decimals, 0, lodrin::kMaxDecimals) - 3));
  char field[lodrin::kFixedFieldRoom];
  std::memset(field, '#', sizeof field);
  const char* fieldEnd = lodrin::WriteFixedField(field, value, decimals, width);
  const std::string expectedField = (text.size() < width ? std::string(width - text.size(), ' ') : std::string()) + std::string(text);
  if (std::string_view(field, fieldEnd) != expectedField) std::abort();

  const std::string general = lodrin::FormatGeneral(value);
  if (std::isfinite(value)) {
    const double back = lodrin::StrToFloatDefault(general, std::nan(""));
    if (std::isinf(back)) std::abort();
    // 15 digits of the largest values round up past the 64-bit range: the default.
    if (std::isnan(back)) {
      if (std::fabs(value) > 1.79769313486231e308) return;
      std::abort();
    }
    if (std::fabs(value) >= 1e-300 && std::fabs(back - value) > 1e-14 * std::fabs(value)) std::abort();
  }
}

// The significant digits of a number text (no leading or trailing zeros) and the decimal
// exponent of the first one.
std::pair<std::string, int> Significant(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  int written = 0;
  const std::size_t e = text.find('e');
  if (e != std::string_view::npos) {
    const char* from = text.data() + e + 1;
    if (*from == '+') ++from;
    std::from_chars(from, text.data() + text.size(), written);
    text = text.substr(0, e);
  }
  const std::size_t dot = std::min(text.find('.'), text.size());
  std::string digits;
  int exponent = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == dot || (digits.empty() && text[i] == '0')) continue;
    if (digits.empty()) exponent = static_cast<int>(dot) - static_cast<int>(i) - (i < dot ? 1 : 0) + written;
    digits += text[i];
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return {digits, exponent};
}

void CheckShortest(const std::uint8_t* bytes) {
  double value;
  std::memcpy(&value, bytes, sizeof value);
  char mine[lodrin::kMaxShortestChars];
  const char* end = lodrin::WriteShortest(mine, value);
  if (end < mine || static_cast<std::size_t>(end - mine) > lodrin::kMaxShortestChars) std::abort();
  const std::string text(mine, static_cast<std::size_t>(end - mine));
  if (!std::isfinite(value)) {
    if (text != (std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf")) std::abort();
    return;
  }
  if (!SameBits(lodrin::StrToFloatDefault(text, std::nan("")), value)) std::abort();
  if (!SameBits(std::strtod(text.c_str(), nullptr), value)) std::abort();
  char reference[64];
  const auto ref = std::to_chars(reference, reference + sizeof reference, value, std::chars_format::scientific);
  if (Significant(text) != Significant(std::string_view(reference, ref.ptr))) std::abort();
}

void CheckTokens(std::string_view text, std::string_view delimiters) {
  auto isDelimiter = [&](char c) { return delimiters.find(c) != std::string_view::npos; };
  // Reference split.
  lodrin::SetTokenText(text);
  std::size_t at = 0;
  for (std::size_t guard = 0; guard <= text.size() + 2; ++guard) {
    while (at < text.size() && isDelimiter(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && !isDelimiter(text[at])) ++at;
    const std::string_view expected = text.substr(std::min(start, text.size()), at - std::min(start, text.size()));
    if (lodrin::NextToken(delimiters) != expected) std::abort();
    if (at < text.size()) ++at;  // past the delimiter that ended the token
    if (start >= text.size()) {
      if (lodrin::NextToken(delimiters) != "") std::abort();
      break;
    }
  }
  // ExtractToken from every cursor position, including 0 and beyond the end.
  for (std::size_t cursor = 0; cursor <= text.size() + 2; cursor += 1 + text.size() / 16) {
    std::size_t c = cursor;
    const std::string token = lodrin::ExtractToken(text, c, delimiters);
    if (c < 1 || c > std::max(cursor, text.size() + 1)) std::abort();
    if (!token.empty() && text.substr(c - 1 - token.size(), token.size()) != token) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const bool cLocale = std::setlocale(LC_ALL, "C") != nullptr;
  (void)cLocale;
  const std::uint8_t control = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckNumber(text);
  if (size >= 9) CheckFormats(data + 1, control % (lodrin::kMaxDecimals + 1));
  if (size >= 9) CheckShortest(data + 1);
  static constexpr std::string_view kDelimiterSets[] = {lodrin::kGcpDelimiters, ",", " \t,;", "", std::string_view("\0", 1)};
  CheckTokens(text, kDelimiterSets[(control >> 4) % std::size(kDelimiterSets)]);
  return 0;
}
