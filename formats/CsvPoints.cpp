#include "formats/CsvPoints.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "text/NumberText.h"

namespace lodrin {

namespace {

constexpr const char* kHeader = "name,used,image_x,image_y,x,y,z";

// The names each field's column goes by (letter case is ignored), the first the one the writer
// uses. GCP Editor Pro's headers ("GCP Label", "Elevation (ft)") are among them: a unit in
// parentheses at the end of a header is not part of its name (HeaderName).
constexpr std::array<std::array<std::string_view, 4>, CsvPointsSource::kFieldCount> kColumnNames = {{
    {"name", "id", "label", "gcp label"},
    {"used", "enabled", "enable", ""},
    {"image_x", "pixel", "sourceX", ""},
    {"image_y", "line", "sourceY", ""},
    {"x", "mapX", "easting", ""},
    {"y", "mapY", "northing", ""},
    {"z", "elevation", "height", ""},
}};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The name a header gives its column, lower-case: without a unit in parentheses at its end
// ("Elevation (ft)" is "elevation") and the blanks before it.
std::string HeaderName(std::string_view header) {
  if (header.ends_with(')')) {
    const std::size_t open = header.rfind('(');
    if (open != std::string_view::npos && open > 0) {
      const std::string_view name = StripBlanks(header.substr(0, open));
      if (!name.empty()) header = name;
    }
  }
  return Lower(header);
}

// A cell's text in a message is cut after this many bytes.
constexpr std::size_t kShownBytes = 60;

// The separator a header line uses: ';' when it holds one and no ',' outside quotes (a file
// written where the decimal mark is a comma), else ','.
char SeparatorOf(std::string_view line) {
  bool quoted = false;
  bool semicolon = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == ',') return ',';
    semicolon = semicolon || c == ';';
  }
  return semicolon ? ';' : ',';
}

}  // namespace

CsvPointsSource::CsvPointsSource(std::string path) : TextPointSource(std::move(path), "CSV file") {
  columns_.fill(-1);
}

// Fields as RFC 4180 has them: a quoted field may hold the separator, doubled quotes and line
// breaks (read as LF: the line reader drops CR bytes). As Python's csv module reads them, a
// quote inside an unquoted field is text, and text after a closing quote joins the field.
// Lines holding nothing but blanks are skipped.
bool CsvPointsSource::NextRecord(std::uint64_t& first) {
  std::string_view line;
  do {
    if (!NextLine(line)) return false;
  } while (StripBlanks(line).empty());
  first = LineNumber();
  std::size_t count = 0;
  const auto field = [&]() -> std::string& {
    if (count == fields_.size()) fields_.emplace_back();
    std::string& text = fields_[count++];
    text.clear();
    return text;
  };
  std::string* text = &field();
  bool quoted = false;
  std::size_t i = 0;
  for (;;) {
    if (i == line.size()) {
      if (!quoted) break;
      // A line break inside quotes belongs to the field.
      text->push_back('\n');
      if (!NextLine(line)) {
        if (Failure().kind != ConvertFailure::kNone) return false;
        return LineFailure(first, "a quoted field is not closed before the end of the file");
      }
      i = 0;
      continue;
    }
    const char c = line[i++];
    if (quoted) {
      if (c != '"') {
        text->push_back(c);
      } else if (i < line.size() && line[i] == '"') {
        text->push_back('"');
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == separator_) {
      text = &field();
    } else if (c == '"' && text->empty()) {
      quoted = true;
    } else {
      text->push_back(c);
    }
  }
  count_ = count;
  return true;
}

bool CsvPointsSource::Open(const ReadRequest& /*request*/) {
  if (!OpenFile()) return false;
  std::string_view line;
  do {
    if (!NextLine(line)) {
      if (Failure().kind != ConvertFailure::kNone) return false;
      return FileFailure("it holds no header line");
    }
  } while (StripBlanks(line).empty());
  separator_ = SeparatorOf(line);
  Rewind();
  std::uint64_t first = 0;
  if (!NextRecord(first)) return false;

  std::string unknown;
  for (std::size_t column = 0; column < count_; ++column) {
    const std::string_view header = StripBlanks(fields_[column]);
    const std::string lower = HeaderName(header);
    std::size_t field = kFieldCount;
    for (std::size_t f = 0; f < kFieldCount && field == kFieldCount; ++f)
      for (std::string_view name : kColumnNames[f])
        if (!name.empty() && lower == Lower(name)) field = f;
    if (field == kFieldCount) {
      unknown +=
          (unknown.empty() ? "" : ", ") + (header.empty() ? std::string("(unnamed)") : Quoted(header, kShownBytes));
      continue;
    }
    if (columns_[field] >= 0)
      return LineFailure(first, "the columns " + Quoted(headers_[field], kShownBytes) + " and " +
                                    Quoted(header, kShownBytes) + " both give " + std::string(kColumnNames[field][0]));
    columns_[field] = static_cast<int>(column);
    headers_[field] = header;
  }
  columnCount_ = count_;
  if (columns_[kX] < 0 || columns_[kY] < 0) {
    std::string missing;
    for (const Field f : {kX, kY})
      if (columns_[f] < 0)
        missing += std::string(missing.empty() ? "" : " and none for ") + std::string(kColumnNames[f][0]) + " (" +
                   std::string(kColumnNames[f][0]) + ", " + std::string(kColumnNames[f][1]) + " or " +
                   std::string(kColumnNames[f][2]) + ")";
    return LineFailure(first, "the header names no column for " + missing);
  }
  if (!unknown.empty()) noticed_.Add("unknown columns ignored: " + unknown, first);
  return true;
}

bool CsvPointsSource::Next(ControlPoint& point) {
  std::uint64_t first = 0;
  if (!NextRecord(first)) return false;
  const auto needed = static_cast<std::size_t>(std::max(columns_[kX], columns_[kY])) + 1;
  if (count_ < needed)
    return LineFailure(first, std::to_string(count_) + (count_ == 1 ? " field" : " fields") + ", at least " +
                                  std::to_string(needed) + " needed for " + headers_[kX] + " and " + headers_[kY]);
  for (std::size_t k = columnCount_; k < count_; ++k) {
    // Empty fields past the header (a separator at the end of the row) hold nothing.
    if (!StripBlanks(fields_[k]).empty()) {
      noticed_.Add("fields beyond the header ignored", first);
      break;
    }
  }
  // A cell of a column the row is too short for: none (the field keeps its default).
  const auto cell = [&](Field f) -> const std::string* {
    const int column = columns_[f];
    return column >= 0 && static_cast<std::size_t>(column) < count_ ? &fields_[static_cast<std::size_t>(column)]
                                                                     : nullptr;
  };
  bool shortRow = false;
  for (std::size_t f = 0; f < kFieldCount; ++f)
    shortRow = shortRow || (columns_[f] >= 0 && static_cast<std::size_t>(columns_[f]) >= count_);
  if (shortRow) noticed_.Add("rows shorter than the header (defaults taken)", first, false);

  // Numbers: x and y must be there; an empty cell of another column takes the default (0), as
  // a spreadsheet leaves a cell it has no value for.
  double* const targets[] = {&point.imageX, &point.imageY, &point.mapX, &point.mapY, &point.mapZ};
  const Field numbers[] = {kImageX, kImageY, kX, kY, kZ};
  for (std::size_t k = 0; k < std::size(numbers); ++k) {
    const Field f = numbers[k];
    const std::string* text = cell(f);
    *targets[k] = 0;
    if (text == nullptr || (f != kX && f != kY && StripBlanks(*text).empty())) continue;
    *targets[k] = StrToFloatDefault(*text, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(*targets[k]))
      return LineFailure(first, NotANumber(headers_[f], *text, kShownBytes));
  }

  // The flag: 1/0, yes/no, true/false or y/n; an empty cell means used.
  point.enabled = true;
  if (const std::string* text = cell(kUsed); text != nullptr && !StripBlanks(*text).empty()) {
    const std::string flag = Lower(StripBlanks(*text));
    if (flag == "0" || flag == "no" || flag == "false" || flag == "n") {
      point.enabled = false;
    } else if (flag != "1" && flag != "yes" && flag != "true" && flag != "y") {
      return LineFailure(first, headers_[kUsed] + " is not 1 or 0, yes or no, true or false, y or n: " +
                                    Quoted(*text, kShownBytes));
    }
  }

  // The name; none or an empty one gives the running number.
  ++points_;
  if (const std::string* text = cell(kName); text != nullptr && !text->empty()) {
    point.name = *text;
  } else {
    name_ = std::to_string(points_);
    point.name = name_;
  }
  return true;
}

CsvPointsSink::CsvPointsSink(std::string path) : TextPointSink(std::move(path)) {}

bool CsvPointsSink::Begin(const PointSetInfo& /*info*/) {
  if (!Create()) return false;
  Add(kHeader);
  return EndLine("\r\n");
}

bool CsvPointsSink::Put(const ControlPoint& point) {
  std::string_view name = point.name;
  if (name.find('\r') != std::string_view::npos) {
    names_.Note(name);
    name_.assign(name);
    std::erase(name_, '\r');
    name = name_;
  }
  // A name holding the separator, a quote or a line break is quoted, its quotes doubled. So is
  // one holding byte 26, which ends a line for this program's readers: inside quotes it cannot
  // split the row (it reads back as LF).
  if (name.find_first_of(",\"\n\x1a") == std::string_view::npos) {
    Add(name);
  } else {
    Add('"');
    for (char c : name) {
      if (c == '"') Add('"');
      Add(c);
    }
    Add('"');
  }
  Add(point.enabled ? ",1" : ",0");
  const double values[] = {point.imageX, point.imageY, point.mapX, point.mapY, point.mapZ};
  constexpr const char* kNames[] = {"image_x", "image_y", "x", "y", "z"};
  for (std::size_t k = 0; k < std::size(values); ++k) {
    if (!std::isfinite(values[k]))
      return Fail(ConvertFailure::kOutput,
                  "Cannot write the output file " + Path() + ": the point " + Quoted(point.name, kShownBytes) +
                      " has no number as " + kNames[k] + " (" + ShortestText(values[k]) + ")",
                  Path());
    Add(',');
    AddNumber(values[k]);
  }
  return EndLine("\r\n");
}

}  // namespace lodrin
