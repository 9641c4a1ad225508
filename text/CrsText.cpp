/*
 * Tells the text forms of a coordinate system apart by scanning characters, without a full WKT
 * parser and without checking that a code exists. The helpers work on views into the caller's
 * text, so nothing is copied until OneLine or GdalSrsText builds a string. IsWkt guards EpsgOfWkt,
 * which then walks the brackets itself. IsOdmCrs and GdalSrsText share OdmUtmZone, so a UTM text
 * that one accepts is the same text that the other turns into a code. No state is kept between
 * calls.
 */
#include "text/CrsText.h"

#include <array>
#include <cctype>
#include <charconv>

namespace lodrin {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The whole text must be consumed, and a number too large for an int gives nullopt just as a stray
// character does.
std::optional<int> ToInt(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The zone and hemisphere of "WGS84 UTM <zone><N|S>" (blanks between the words may repeat).
struct UtmZone {
  int zone;
  bool north;
};
// Blanks between the words are optional, but none may stand between zone and hemisphere:
// "wgs84utm5n" gives zone 5 north, while "WGS84 UTM 32 N" fails because "32 " is not all digits.
std::optional<UtmZone> OdmUtmZone(std::string_view text) {
  text = Trim(text);
  if (text.size() < 5 || !EqualNoCase(text.substr(0, 5), "WGS84")) return std::nullopt;
  text = Trim(text.substr(5));
  if (text.size() < 3 || !EqualNoCase(text.substr(0, 3), "UTM")) return std::nullopt;
  text = Trim(text.substr(3));
  if (text.size() < 2) return std::nullopt;
  const char hemisphere = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
  const std::string_view digits = text.substr(0, text.size() - 1);
  // At most two digits, all checked here, is what lets the next line dereference ToInt's result
  // without a test.
  if ((hemisphere != 'N' && hemisphere != 'S') || !IsDigits(digits) || digits.size() > 2) return std::nullopt;
  const int zone = *ToInt(digits);
  if (zone < 1 || zone > 60) return std::nullopt;
  return UtmZone{zone, hemisphere == 'N'};
}

// The quoted text at text[i] == '"' (WKT doubles a quote inside one); i moves past it.
std::string_view QuotedAt(std::string_view text, std::size_t& i) {
  const std::size_t start = ++i;
  while (i < text.size()) {
    if (text[i] == '"') {
      if (i + 1 < text.size() && text[i + 1] == '"') {
        i += 2;
        continue;
      }
      break;
    }
    ++i;
  }
  const std::string_view inside = text.substr(start, i - start);
  if (i < text.size()) ++i;
  return inside;
}

}  // namespace

bool IsWkt(std::string_view text) {
  // The array size must match the list: a spare entry would be an empty keyword, which text
  // starting with a bare bracket would match.
  static constexpr std::array<std::string_view, 17> kKeywords = {
      "PROJCS", "GEOGCS", "GEOCCS", "COMPD_CS", "VERT_CS", "LOCAL_CS", "FITTED_CS", "PROJCRS", "GEOGCRS",
      "GEODCRS", "BOUNDCRS", "COMPOUNDCRS", "VERTCRS", "ENGCRS", "PROJECTEDCRS", "GEODETICCRS", "ENGINEERINGCRS"};
  text = Trim(text);
  std::size_t n = 0;
  while (n < text.size() && (std::isalpha(static_cast<unsigned char>(text[n])) || text[n] == '_')) ++n;
  if (n == text.size() || (text[n] != '[' && text[n] != '(')) return false;
  for (std::string_view keyword : kKeywords)
    if (EqualNoCase(text.substr(0, n), keyword)) return true;
  return false;
}

std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  bool blank = false;
  for (char c : Trim(text)) {
    // An ordinary blank takes the other branch and is kept, so a line feed followed by two blanks
    // of indentation becomes three blanks.
    if (c == '\r' || c == '\n' || c == '\t') {
      if (!blank) line.push_back(' ');
      blank = true;
    } else {
      line.push_back(c);
      blank = false;
    }
  }
  return line;
}

// Walks the WKT keeping the depth of brackets outside quotes; at depth 1 (inside the outermost
// element) an AUTHORITY or ID element's first two values are the authority and the code.
std::optional<int> EpsgOfWkt(std::string_view wkt) {
  if (!IsWkt(wkt)) return std::nullopt;
  int depth = 0;
  std::size_t i = 0;
  std::optional<int> code;
  while (i < wkt.size()) {
    const char c = wkt[i];
    // Names may contain brackets, as in "Zone (old)", and counting those would upset the depth.
    if (c == '"') {
      QuotedAt(wkt, i);
      continue;
    }
    if (c == '[' || c == '(') ++depth;
    if (c == ']' || c == ')') --depth;
    // Requiring a comma or blank before the letter makes sure a word is read from its start, so
    // the "ID" in "X_ID[" is not taken for an element.
    if (depth == 1 && std::isalpha(static_cast<unsigned char>(c)) && i > 0 &&
        (wkt[i - 1] == ',' || IsBlank(wkt[i - 1]))) {
      std::size_t n = i;
      while (n < wkt.size() && std::isalpha(static_cast<unsigned char>(wkt[n]))) ++n;
      const std::string_view keyword = wkt.substr(i, n - i);
      if ((EqualNoCase(keyword, "AUTHORITY") || EqualNoCase(keyword, "ID")) && n < wkt.size() &&
          (wkt[n] == '[' || wkt[n] == '(')) {
        std::size_t j = n + 1;
        while (j < wkt.size() && IsBlank(wkt[j])) ++j;
        if (j < wkt.size() && wkt[j] == '"') {
          const std::string_view authority = QuotedAt(wkt, j);
          while (j < wkt.size() && (IsBlank(wkt[j]) || wkt[j] == ',')) ++j;
          std::string_view value;
          if (j < wkt.size() && wkt[j] == '"') {
            value = QuotedAt(wkt, j);
          } else {
            const std::size_t start = j;
            while (j < wkt.size() && wkt[j] >= '0' && wkt[j] <= '9') ++j;
            value = wkt.substr(start, j - start);
          }
          // The walk goes on after a match, so a later one at this depth replaces it. In
          // PROJCS["a",GEOGCS["b",AUTHORITY["EPSG","4326"]],AUTHORITY["EPSG","32632"]] the first
          // code sits at depth 2 and is passed over, giving 32632.
          if (EqualNoCase(authority, "EPSG") && IsDigits(value)) code = ToInt(value);
        }
      }
      // Resumes at the bracket rather than at j, which only looked ahead: the main loop must count
      // the opening bracket, or its closing one would leave the depth one too low.
      i = n;
      continue;
    }
    ++i;
  }
  return code;
}

bool IsOdmCrs(std::string_view text) {
  text = Trim(text);
  // The size test leaves a bare "EPSG:" to fail as a UTM text below.
  if (text.size() > 5 && EqualNoCase(text.substr(0, 5), "EPSG:")) return IsDigits(text.substr(5));
  if (text.size() > 6 && text.substr(0, 6) == "+proj=") return true;
  return OdmUtmZone(text).has_value();
}

std::string GdalSrsText(std::string_view text) {
  // Zone 32 north gives 32632 and south 32732. Other text is not checked, only put on one line.
  if (const std::optional<UtmZone> utm = OdmUtmZone(text))
    return "EPSG:" + std::to_string((utm->north ? 32600 : 32700) + utm->zone);
  return OneLine(text);
}

}  // namespace lodrin
