#include "formats/GdalGcp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "text/CrsText.h"
#include "text/NumberText.h"

namespace lodrin {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool IsBlankText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// ---------------------------------------------------------------------------------------------
// Option files

// Splits one line of an option file as GDAL does: tokens end at blanks outside double quotes (a
// tab is text); a quote anywhere in a token starts or ends quoted text and is dropped; inside
// quotes \" and \\ stand for " and \, any other backslash is kept; a quote left open ends with
// the line; empty tokens ("") are dropped. The first count strings of tokens get the tokens; the
// strings beyond keep their room for later lines.
std::size_t SplitOptionLine(std::string_view line, std::vector<std::string>& tokens) {
  std::size_t count = 0;
  std::string* token = nullptr;
  bool quoted = false;
  const auto end = [&] {
    if (token != nullptr && !token->empty()) ++count;
    token = nullptr;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == ' ' && !quoted) {
      end();
      continue;
    }
    if (token == nullptr) {
      if (count == tokens.size()) tokens.emplace_back();
      token = &tokens[count];
      token->clear();
    }
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted && c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) c = line[++i];
    token->push_back(c);
  }
  end();
  return count;
}

// An option's name, as gdal_translate matches it: without regard to letter case.
bool IsOption(std::string_view token, std::string_view option) { return EqualNoCase(token, option); }

// Whether a token names an option ("-of", "--config") rather than being a value: a negative
// number ("-5", "-.5") is a value.
bool LooksLikeOption(std::string_view token) {
  return token.size() >= 2 && token[0] == '-' &&
         ((Upper(token[1]) >= 'A' && Upper(token[1]) <= 'Z') || token[1] == '-' || token[1] == '_');
}

constexpr std::array<std::string_view, 5> kGcpFields = {"pixel", "line", "X", "Y", "Z"};

// ---------------------------------------------------------------------------------------------
// XML

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The character a reference "#65" or "#x41" stands for; 0 when it stands for none (no digits,
// not a character of XML: 0, a surrogate, beyond U+10FFFF).
std::uint32_t CharacterReference(std::string_view ref) {
  const bool hex = ref.size() > 1 && ref[1] == 'x';
  const std::string_view digits = ref.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  std::uint32_t code = 0;
  for (const char c : digits) {
    std::uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (hex && Upper(c) >= 'A' && Upper(c) <= 'F') {
      digit = static_cast<std::uint32_t>(Upper(c) - 'A' + 10);
    } else {
      return 0;
    }
    code = code * (hex ? 16 : 10) + digit;
    if (code > 0x10FFFF) return 0;
  }
  if (code >= 0xD800 && code <= 0xDFFF) return 0;
  return code;
}

// Decodes the entities of an attribute's value into out; on a reference that is not one of
// XML's, false with what is wrong in why.
bool DecodeEntities(std::string_view raw, std::string& out, std::string& why) {
  constexpr std::size_t kLongestReference = 32;  // "#x" and leading zeros
  out.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out.push_back(raw[i]);
      continue;
    }
    const std::size_t semicolon = raw.substr(i + 1, kLongestReference + 1).find(';');
    if (semicolon == std::string_view::npos) {
      why = "'&' starts no entity: " + Quoted(raw.substr(i, 12));
      return false;
    }
    const std::string_view ref = raw.substr(i + 1, semicolon);
    static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed = {
        {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}}};
    const auto named = std::find_if(kNamed.begin(), kNamed.end(), [&](const auto& e) { return e.first == ref; });
    if (named != kNamed.end()) {
      out.push_back(named->second);
    } else if (!ref.empty() && ref[0] == '#') {
      const std::uint32_t code = CharacterReference(ref);
      if (code == 0) {
        why = "&" + std::string(ref) + "; is no character";
        return false;
      }
      AppendUtf8(out, code);
    } else {
      why = "unknown entity &" + std::string(ref) + ";";
      return false;
    }
    i += ref.size() + 1;
  }
  return true;
}

// A number of GDAL's XML: GDAL reads these with '.' as the decimal mark only, so a text with a
// comma ("0,5", which GDAL reads as 0) is no number here either.
double XmlNumber(std::string_view text) {
  return text.find(',') == std::string_view::npos ? StrToFloatDefault(text, kNaN) : kNaN;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void NoticedOnce::Add(std::string_view what, std::uint64_t line) {
  for (auto& [kind, last] : last_) {
    if (kind != what) continue;
    if (last == line) return;
    last = line;
    lines_.Add(what, line);
    return;
  }
  last_.emplace_back(std::string(what), line);
  lines_.Add(what, line);
}

// ---------------------------------------------------------------------------------------------

GdalOptionFileSource::GdalOptionFileSource(std::string path) : TextPointSource(std::move(path), "GDAL option file") {}

bool GdalOptionFileSource::Open(const ReadRequest&) {
  if (!OpenFile()) return false;
  ControlPoint point;
  while (NextPoint(point)) {
  }
  if (Failure().kind != ConvertFailure::kNone) return false;
  firstPass_ = false;
  ended_ = false;
  Rewind();
  count_ = at_ = 0;
  points_ = 0;
  return true;
}

bool GdalOptionFileSource::Next(ControlPoint& point) { return NextPoint(point); }

void GdalOptionFileSource::Report(std::vector<ReportItem>& items) const { noticed_.Report(items); }

const std::string* GdalOptionFileSource::Peek() {
  while (at_ == count_) {
    std::string_view line;
    if (ended_ || !NextLine(line)) {
      ended_ = true;
      return nullptr;
    }
    if (line.empty() || line[0] == '#') continue;  // GDAL's comments start at the line's first byte
    count_ = SplitOptionLine(line, tokens_);
    at_ = 0;
    tokensLine_ = LineNumber();
  }
  return &tokens_[at_];
}

bool GdalOptionFileSource::NextPoint(ControlPoint& point) {
  const std::string* token;
  while ((token = Peek()) != nullptr) {
    const std::uint64_t line = tokensLine_;
    if (IsOption(*token, "-gcp")) {
      Take();
      std::array<double, 5> values{};
      for (std::size_t k = 0; k < 4; ++k) {
        if ((token = Peek()) == nullptr) {
          if (Failure().kind != ConvertFailure::kNone) return false;
          return LineFailure(line, "-gcp with " + std::to_string(k) + (k == 1 ? " number" : " numbers") +
                                       ", 4 or 5 needed (pixel line X Y [Z])");
        }
        values[k] = StrToFloatDefault(*token, kNaN);
        if (std::isnan(values[k]))
          return LineFailure(tokensLine_, NotANumber("-gcp's " + std::string(kGcpFields[k]), *token));
        Take();
      }
      // A fifth number is Z, as gdal_translate takes it; what follows otherwise is read on.
      if ((token = Peek()) != nullptr) {
        values[4] = StrToFloatDefault(*token, kNaN);
        if (std::isnan(values[4])) {
          values[4] = 0;
        } else {
          Take();
        }
      }
      if (Failure().kind != ConvertFailure::kNone) return false;
      name_ = std::to_string(++points_);
      point = ControlPoint{name_, true, values[0], values[1], values[2], values[3], values[4], std::nullopt};
      return true;
    }
    if (IsOption(*token, "-a_srs")) {
      Take();
      if ((token = Peek()) == nullptr) {
        if (Failure().kind != ConvertFailure::kNone) return false;
        return LineFailure(line, "-a_srs without a coordinate system");
      }
      if (firstPass_) {
        if (srsGiven_) noticed_.Add("-a_srs given again, the last one used", tokensLine_);
        info_.coordinateSystem = *token;
        srsGiven_ = true;
      }
      Take();
      continue;
    }
    // GDAL takes "-gcp<tab>1" as one unknown option: the file would not work with GDAL either.
    const std::size_t tab = token->find('\t');
    if (tab != std::string::npos && (IsOption(token->substr(0, tab), "-gcp") || IsOption(token->substr(0, tab), "-a_srs")))
      return LineFailure(line, token->substr(0, tab) + " is followed by a tab: GDAL splits option files at blanks only");
    if (LooksLikeOption(*token)) {
      // Its values, as far as they can be told apart from the next option, go with it.
      if (firstPass_) noticed_.Add("options other than -gcp and -a_srs ignored", line);
      Take();
      while ((token = Peek()) != nullptr && !LooksLikeOption(*token)) Take();
      continue;
    }
    if (firstPass_) noticed_.Add("file names and other values ignored", line);
    Take();
  }
  return false;
}

// ---------------------------------------------------------------------------------------------

GdalXmlSource::GdalXmlSource(std::string path) : TextPointSource(std::move(path), "GDAL XML file") {}

void GdalXmlSource::Report(std::vector<ReportItem>& items) const { noticed_.Report(items); }

// The text is read whole, each line ending in LF, so that a tag may span lines and line numbers
// are counted in the text.
bool GdalXmlSource::Open(const ReadRequest&) {
  if (!OpenFile()) return false;
  std::string_view line;
  while (NextLine(line)) {
    text_.append(line);
    text_.push_back('\n');
  }
  if (Failure().kind != ConvertFailure::kNone) return false;
  while (NextTag(tag_)) {
    if (tag_.kind == Tag::kEnd || !EqualNoCase(tag_.name, "GCPList")) continue;
    // The depth of the element: 0 for the root.
    const std::size_t depth = open_.size() - (tag_.kind == Tag::kStart ? 1 : 0);
    if (depth > 1) {
      noticed_.Add("further GCPList elements ignored", tag_.line);
      continue;
    }
    for (std::size_t i = 0; i < tag_.count; ++i)
      if (EqualNoCase(tag_.attributes[i].name, "Projection"))
        info_.coordinateSystem = std::string(tag_.attributes[i].Value());
    if (tag_.kind == Tag::kStart) {
      inList_ = true;
      listDepth_ = open_.size();
      return true;
    }
    return ScanRest();  // an empty list
  }
  if (Failure().kind != ConvertFailure::kNone) return false;
  return FileFailure("it holds no GCPList element, the list of control points");
}

bool GdalXmlSource::Next(ControlPoint& point) {
  while (inList_ && NextTag(tag_)) {
    if (open_.size() < listDepth_) {  // the list's end tag
      inList_ = false;
      ScanRest();
      return false;
    }
    if (tag_.kind == Tag::kEnd) continue;
    const bool child = open_.size() - (tag_.kind == Tag::kStart ? 1 : 0) == listDepth_;
    if (child && EqualNoCase(tag_.name, "GCP")) return ReadGcp(tag_, point);
    noticed_.Add("elements other than GCP in the GCPList ignored", tag_.line);
  }
  return false;
}

bool GdalXmlSource::ReadGcp(const Tag& tag, ControlPoint& point) {
  static constexpr std::array<std::string_view, 5> kNames = {"Pixel", "Line", "X", "Y", "Z"};
  std::array<double, 5> values{0, 0, 0, 0, 0};
  std::array<bool, 5> given{};
  std::string_view id;
  bool idGiven = false;
  for (std::size_t i = 0; i < tag.count; ++i) {
    const Attribute& attribute = tag.attributes[i];
    const auto field = std::find_if(kNames.begin(), kNames.end(),
                                    [&](std::string_view name) { return EqualNoCase(name, attribute.name); });
    bool repeated = false;
    if (field != kNames.end()) {
      const auto k = static_cast<std::size_t>(field - kNames.begin());
      repeated = given[k];
      given[k] = true;
      values[k] = XmlNumber(attribute.Value());
      if (std::isnan(values[k]))
        return LineFailure(tag.line, NotANumber("the GCP's " + std::string(*field), attribute.Value()));
    } else if (EqualNoCase(attribute.name, "Id")) {
      repeated = idGiven;
      idGiven = true;
      id = attribute.Value();
    } else if (EqualNoCase(attribute.name, "Info")) {
      if (!IsBlankText(attribute.Value())) noticed_.Add("GCP Info texts not kept", tag.line);
    } else {
      noticed_.Add("unknown GCP attributes ignored", tag.line);
    }
    if (repeated) return LineFailure(tag.line, "the GCP has its " + std::string(attribute.name) + " twice");
  }
  for (std::size_t k = 0; k < 4; ++k)
    if (!given[k]) return LineFailure(tag.line, "the GCP has no " + std::string(kNames[k]));
  ++points_;
  if (IsBlankText(id)) {
    name_ = std::to_string(points_);
  } else {
    name_.assign(id);
  }
  point = ControlPoint{name_, true, values[0], values[1], values[2], values[3], values[4], std::nullopt};
  return true;
}

bool GdalXmlSource::ScanRest() {
  while (NextTag(tag_))
    if (tag_.kind != Tag::kEnd && EqualNoCase(tag_.name, "GCPList"))
      noticed_.Add("further GCPList elements ignored", tag_.line);
  return Failure().kind == ConvertFailure::kNone;
}

void GdalXmlSource::MoveTo(std::size_t to) {
  line_ += static_cast<std::uint64_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                                 text_.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
  pos_ = to;
}

bool GdalXmlSource::NextTag(Tag& tag) {
  if (Failure().kind != ConvertFailure::kNone) return false;
  const std::string_view text = text_;
  // Steps over a construct that ends with close, or fails saying what is not closed.
  const auto skip = [&](std::size_t from, std::string_view close, std::string_view what) {
    const std::size_t end = text.find(close, from);
    if (end == std::string_view::npos) return Failed(std::string(what) + " is not closed");
    MoveTo(end + close.size());
    return true;
  };
  for (;;) {
    const std::size_t lt = text.find('<', pos_);
    if (lt == std::string_view::npos) {
      MoveTo(text.size());
      // Every line of the text ends in LF: the last one is the line before line_.
      if (!open_.empty())
        return LineFailure(line_ - 1, "the file ends before </" + std::string(open_.back().substr(0, 40)) + ">");
      return false;
    }
    MoveTo(lt);
    const std::string_view rest = text.substr(pos_);
    if (rest.starts_with("<!--")) {
      if (!skip(pos_ + 4, "-->", "a comment")) return false;
      continue;
    }
    if (rest.starts_with("<![CDATA[")) {
      if (!skip(pos_ + 9, "]]>", "a CDATA section")) return false;
      continue;
    }
    if (rest.starts_with("<?")) {
      if (!skip(pos_ + 2, "?>", "a processing instruction")) return false;
      continue;
    }
    if (rest.starts_with("<!")) {
      // A document type: up to the '>' outside quotes and outside its [...] declarations.
      char quote = 0;
      bool inside = false;
      std::size_t i = pos_ + 2;
      for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '[') {
          inside = true;
        } else if (c == ']') {
          inside = false;
        } else if (c == '>' && !inside) {
          break;
        }
      }
      if (i == text.size()) return Failed("a <! declaration is not closed");
      MoveTo(i + 1);
      continue;
    }
    tag.line = line_;
    tag.count = 0;
    const bool end = rest.starts_with("</");
    std::size_t i = pos_ + (end ? 2 : 1);
    const std::size_t nameStart = i;
    while (i < text.size() && !IsXmlSpace(text[i]) && text[i] != '/' && text[i] != '>' && text[i] != '<' &&
           text[i] != '=' && text[i] != '"' && text[i] != '\'')
      ++i;
    tag.name = text.substr(nameStart, i - nameStart);
    if (tag.name.empty()) return Failed(end ? "'</' is followed by no name" : "'<' is followed by no name");
    MoveTo(i);
    if (!end) {
      if (!ScanAttributes(tag)) return false;
      if (tag.kind == Tag::kStart) open_.push_back(tag.name);
      return true;
    }
    while (pos_ < text.size() && IsXmlSpace(text[pos_])) MoveTo(pos_ + 1);
    if (pos_ == text.size() || text[pos_] != '>') return Failed("the end tag </" + std::string(tag.name.substr(0, 40)) + " is not closed");
    MoveTo(pos_ + 1);
    // Element names must match exactly, as XML requires.
    if (open_.empty()) return LineFailure(tag.line, "</" + std::string(tag.name.substr(0, 40)) + "> closes no element");
    if (open_.back() != tag.name)
      return LineFailure(tag.line, "</" + std::string(tag.name.substr(0, 40)) + "> does not match the open <" +
                                       std::string(open_.back().substr(0, 40)) + ">");
    open_.pop_back();
    tag.kind = Tag::kEnd;
    return true;
  }
}

bool GdalXmlSource::ScanAttributes(Tag& tag) {
  const std::string_view text = text_;
  const std::string shownName = "<" + std::string(tag.name.substr(0, 40)) + ">";
  for (;;) {
    while (pos_ < text.size() && IsXmlSpace(text[pos_])) MoveTo(pos_ + 1);
    if (pos_ == text.size()) return LineFailure(tag.line, "the tag " + shownName + " is not closed");
    const char c = text[pos_];
    if (c == '>') {
      MoveTo(pos_ + 1);
      tag.kind = Tag::kStart;
      return true;
    }
    if (c == '/') {
      if (pos_ + 1 == text.size() || text[pos_ + 1] != '>') return Failed("'/' inside the tag " + shownName);
      MoveTo(pos_ + 2);
      tag.kind = Tag::kEmpty;
      return true;
    }
    std::size_t i = pos_;
    while (i < text.size() && !IsXmlSpace(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/' &&
           text[i] != '<' && text[i] != '"' && text[i] != '\'')
      ++i;
    if (i == pos_) return Failed("unexpected " + Quoted(text.substr(pos_, 1)) + " in the tag " + shownName);
    const std::string_view name = text.substr(pos_, i - pos_);
    MoveTo(i);
    while (pos_ < text.size() && IsXmlSpace(text[pos_])) MoveTo(pos_ + 1);
    if (pos_ == text.size() || text[pos_] != '=')
      return Failed("the attribute " + std::string(name.substr(0, 40)) + " of " + shownName + " has no value");
    MoveTo(pos_ + 1);
    while (pos_ < text.size() && IsXmlSpace(text[pos_])) MoveTo(pos_ + 1);
    if (pos_ == text.size() || (text[pos_] != '"' && text[pos_] != '\''))
      return Failed("the value of the attribute " + std::string(name.substr(0, 40)) + " is not quoted");
    const std::size_t close = text.find(text[pos_], pos_ + 1);
    if (close == std::string_view::npos)
      return Failed("the value of the attribute " + std::string(name.substr(0, 40)) + " is not closed");
    if (tag.count == tag.attributes.size()) tag.attributes.emplace_back();
    Attribute& attribute = tag.attributes[tag.count++];
    attribute.name = name;
    attribute.raw = text.substr(pos_ + 1, close - pos_ - 1);
    attribute.hasEntities = attribute.raw.find('&') != std::string_view::npos;
    std::string why;
    if (attribute.hasEntities && !DecodeEntities(attribute.raw, attribute.decoded, why))
      return Failed("the attribute " + std::string(name.substr(0, 40)) + ": " + why);
    MoveTo(close + 1);
  }
}

// ---------------------------------------------------------------------------------------------

GdalOptionFileSink::GdalOptionFileSink(std::string path) : TextPointSink(std::move(path)) {}

bool GdalOptionFileSink::Begin(const PointSetInfo& info) {
  if (!Create()) return false;
  const std::string srs = GdalSrsText(info.coordinateSystem);
  if (srs.empty()) return true;
  // An option file has no way to write a control character (byte 26 would even end the file
  // for some readers), and no coordinate system holds one.
  if (std::any_of(srs.begin(), srs.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    crsLost_ = true;
    return true;
  }
  Add("-a_srs ");
  Add(GdalQuoted(srs));
  return EndLine();
}

bool GdalOptionFileSink::Put(const ControlPoint& point) {
  if (!point.enabled) {
    ++disabled_;
    return true;
  }
  const std::array<double, 5> values = {point.imageX, point.imageY, point.mapX, point.mapY, point.mapZ};
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (!std::isfinite(values[k])) {
      char text[kMaxShortestChars];
      const std::string shown(text, WriteShortest(text, values[k]));
      const std::string name = point.name.empty() ? "number " + std::to_string(points_ + disabled_ + 1)
                                                  : Quoted(point.name);
      return Fail(ConvertFailure::kOutput,
                  "Cannot write the output file " + Path() + ": the " + std::string(kGcpFields[k]) + " of point " +
                      name + " is " + shown + ", which a GDAL option file cannot hold",
                  Path());
    }
  }
  ++points_;
  if (!namesLost_) {
    char digits[24];
    namesLost_ = point.name != std::string_view(digits, static_cast<std::size_t>(WriteDecimal(digits, points_) - digits));
  }
  Add("-gcp");
  for (std::size_t k = 0; k < 4; ++k) {
    Add(' ');
    AddNumber(values[k]);
  }
  // gdal_translate takes a fifth value as Z only when it reads as a number other than 0 or
  // starts with '0': "-0" would be taken for an option, so a negative zero is written as 0.
  Add(' ');
  AddNumber(point.mapZ == 0 ? 0.0 : point.mapZ);
  return EndLine();
}

void GdalOptionFileSink::Report(std::vector<ReportItem>& items) const {
  if (crsLost_)
    items.push_back({"coordinate system not kept: it holds control characters, which a GDAL option file cannot", false});
  if (namesLost_) items.push_back({"names not kept: a GDAL option file holds none", false});
  if (disabled_ != 0)
    items.push_back({std::to_string(disabled_) + (disabled_ == 1 ? " disabled point" : " disabled points") +
                         " not written",
                     false});
}

std::string GdalQuoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace lodrin
