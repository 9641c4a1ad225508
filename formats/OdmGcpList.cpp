#include "formats/OdmGcpList.h"

#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "text/CrsText.h"
#include "text/NumberText.h"

namespace lodrin {

namespace {

constexpr const char* kKind = "OpenDroneMap GCP list";
constexpr const char* kCrsForms = "EPSG:<code>, a PROJ string or \"WGS84 UTM <zone><N|S>\"";
constexpr std::array<const char*, 5> kNumberFields = {"geo_x", "geo_y", "geo_z", "im_x", "im_y"};
// Images named in a failure, before "...".
constexpr std::size_t kListedImages = 5;

// A line's first six fields (split at runs of tabs and blanks) and the rest of it, trimmed.
struct OdmLine {
  std::array<std::string_view, 6> fields;
  std::size_t count = 0;  // fields found, at most 6
  std::string_view rest;
};

OdmLine SplitLine(std::string_view line) {
  OdmLine split;
  std::size_t i = 0;
  while (split.count < split.fields.size()) {
    while (i < line.size() && IsFieldBlank(line[i])) ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !IsFieldBlank(line[i])) ++i;
    split.fields[split.count++] = line.substr(start, i - start);
  }
  split.rest = StripBlanks(line.substr(i));
  return split;
}

// Blank lines and comments hold no point.
bool Skipped(std::string_view line) {
  line = StripBlanks(line);
  return line.empty() || line.front() == '#';
}

bool IsNanText(std::string_view text) {
  text = StripBlanks(text);
  if (text.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != "nan"[i]) return false;
  return true;
}

// A text of the list in a message is cut after this many bytes.
constexpr std::size_t kShownBytes = 60;

// The bytes that end a field for a reader splitting at white space the way Python's
// str.split() does (which OpenDroneMap's reader uses): the ASCII ones, and the UTF-8 forms of
// U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F and U+3000. The length
// of the one at text[i], or 0.
std::size_t WhiteSpaceAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0U; };
  const unsigned c = byte(i);
  if (c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1C && c <= 0x1F)) return 1;
  if (c == 0xC2 && (byte(i + 1) == 0x85 || byte(i + 1) == 0xA0)) return 2;
  if (c == 0xE1 && byte(i + 1) == 0x9A && byte(i + 2) == 0x80) return 3;
  if (c == 0xE2 && byte(i + 1) == 0x80) {
    const unsigned d = byte(i + 2);
    if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
  }
  if (c == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) == 0x9F) return 3;
  if (c == 0xE3 && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) return 3;
  return 0;
}

// White space, or a control character (byte 26 ends a line for this program's readers).
bool HoldsWhiteSpaceOrControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (WhiteSpaceAt(text, i) != 0 || static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F) return true;
  return false;
}

}  // namespace

OdmListSource::OdmListSource(std::string path, std::string image)
    : TextPointSource(std::move(path), kKind), image_(std::move(image)) {}

bool OdmListSource::Refused(const std::string& what) {
  return Fail(ConvertFailure::kRefused, std::string("Cannot read the ") + kKind + " " + Path() + ": " + what, Path());
}

bool OdmListSource::ReadCrsLine() {
  std::string_view line;
  if (!NextLine(line)) {
    if (Failure().kind != ConvertFailure::kNone) return false;
    return LineFailure(1, std::string("the first line must state the coordinate system as ") + kCrsForms +
                              "; the file holds no line");
  }
  const std::string_view crs = StripBlanks(line);
  if (!IsOdmCrs(crs))
    return LineFailure(std::string("the first line must state the coordinate system as ") + kCrsForms + ", not " +
                       Quoted(crs, kShownBytes));
  info_.coordinateSystem.assign(crs);
  return true;
}

// The file is read twice: first for the images it holds, which decide whether it can be read at
// all (a list of several images needs one chosen), then for the points.
bool OdmListSource::Open(const ReadRequest& /*request*/) {
  if (!OpenFile() || !ReadCrsLine()) return false;
  std::set<std::string, std::less<>> seen;
  std::string_view line;
  while (NextLine(line)) {
    if (Skipped(line)) continue;
    const OdmLine split = SplitLine(line);
    if (split.count < 6)
      return LineFailure(std::to_string(split.count) + (split.count == 1 ? " field" : " fields") +
                         ", at least 6 needed (geo_x geo_y geo_z im_x im_y image_name)");
    const std::string_view image = split.fields[5];
    if ((images_.empty() || images_.back() != image) && seen.find(image) == seen.end()) {
      seen.emplace(image);
      images_.emplace_back(image);
    }
  }
  if (Failure().kind != ConvertFailure::kNone) return false;

  const auto named = [&] {
    std::string text;
    for (std::size_t i = 0; i < images_.size() && i < kListedImages; ++i) text += (i ? ", " : "") + images_[i];
    if (images_.size() > kListedImages) text += ", ...";
    return text + (images_.size() > 1 ? " (in the order they first appear)" : "");
  };
  if (image_.empty() && images_.size() > 1)
    return Refused("it holds points on " + std::to_string(images_.size()) +
                   " images; give --image NAME to choose the one whose points are read: " + named());
  if (!image_.empty() && !images_.empty() && seen.find(image_) == seen.end())
    return Refused("it holds no point on the image " + Quoted(image_, kShownBytes) + "; its images: " + named());

  Rewind();
  return NextLine(line);  // the coordinate system line, read above
}

// Every point line is checked, also those of the images not read: a damaged list fails
// whichever image is chosen.
bool OdmListSource::Next(ControlPoint& point) {
  std::string_view line;
  while (NextLine(line)) {
    if (Skipped(line)) continue;
    const OdmLine split = SplitLine(line);
    if (split.count < 6)  // the file changed since the first reading
      return LineFailure(std::to_string(split.count) + " fields, at least 6 needed");
    std::array<double, 5> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
      values[i] = StrToFloatDefault(split.fields[i], std::numeric_limits<double>::quiet_NaN());
      if (!std::isnan(values[i])) continue;
      // OpenDroneMap writes NaN for an elevation it does not know.
      if (i == 2 && IsNanText(split.fields[i])) {
        values[i] = 0;
        noticed_.Add("NaN elevations read as 0", LineNumber());
        continue;
      }
      return LineFailure(NotANumber(kNumberFields[i], split.fields[i], kShownBytes));
    }
    if (!image_.empty() && split.fields[5] != image_) continue;
    ++points_;
    if (split.rest.empty()) {
      runningName_ = std::to_string(points_);
      point.name = runningName_;
    } else {
      point.name = split.rest;
    }
    point.enabled = true;
    point.mapX = values[0];
    point.mapY = values[1];
    point.mapZ = values[2];
    point.imageX = values[3];
    point.imageY = values[4];
    return true;
  }
  return false;
}

OdmListSink::OdmListSink(std::string path, std::string image, std::string crs)
    : TextPointSink(std::move(path)), image_(std::move(image)), crs_(std::move(crs)) {}

bool OdmListSink::Prepare() {
  if (image_.empty())
    return Fail(ConvertFailure::kRefused,
                "An " + std::string(kKind) + " names the image its points are on: give --image NAME", Path());
  // OpenDroneMap splits each line at white space: an image name holding any cannot be read back.
  if (HoldsWhiteSpaceOrControl(image_))
    return Fail(ConvertFailure::kRefused,
                "The image name " + Quoted(image_, kShownBytes) +
                    " holds a blank, a tab, a line break or another control "
                    "character, where OpenDroneMap would split the line; an " + kKind + " cannot name that image",
                Path());
  if (!crs_.empty() && !IsOdmCrs(crs_))
    return Fail(ConvertFailure::kRefused,
                "The coordinate system of an " + std::string(kKind) + " is stated as " + kCrsForms + ", not " +
                    Quoted(crs_, kShownBytes),
                Path());
  return true;
}

// The coordinate system line: the one given, else the input's when it is in a form the list
// states, else the EPSG code of the input's WKT.
bool OdmListSink::Begin(const PointSetInfo& info) {
  std::string crs;
  if (!crs_.empty()) {
    crs = OneLine(crs_);
  } else if (IsOdmCrs(info.coordinateSystem)) {
    crs = OneLine(info.coordinateSystem);
  } else if (const std::optional<int> code = EpsgOfWkt(info.coordinateSystem)) {
    crs = "EPSG:" + std::to_string(*code);
  } else {
    std::string why = "the input's coordinate system is in no form it states";
    if (info.coordinateSystem.empty()) why = "the input states no coordinate system";
    if (IsWkt(info.coordinateSystem)) why = "the input's coordinate system names no EPSG code";
    return Fail(ConvertFailure::kRefused,
                "The " + std::string(kKind) + " " + Path() + " starts with its coordinate system and " + why +
                    ": give --crs " + kCrsForms,
                Path());
  }
  if (!Create()) return false;
  Add(crs);
  return EndLine("\n");
}

bool OdmListSink::Put(const ControlPoint& point) {
  if (!point.enabled) {
    ++disabled_;
    return true;
  }
  const std::array<double, 5> values = {point.mapX, point.mapY, point.mapZ, point.imageX, point.imageY};
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(values[i]))
      return Fail(ConvertFailure::kOutput,
                  "Cannot write the output file " + Path() + ": the point " + Quoted(point.name, kShownBytes) +
                      " has no number as " + kNumberFields[i] + " (" + ShortestText(values[i]) + ")",
                  Path());
    AddNumber(values[i]);
    Add('\t');
  }
  Add(image_);
  // The name is the rest of the line: tabs and line breaks in it (byte 26 ends a line too)
  // become blanks, and blanks at its ends go, since the reader trims them.
  name_.assign(point.name);
  for (char& c : name_)
    if (c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a') c = ' ';
  const std::string_view name = StripBlanks(name_);
  if (name != point.name) names_.Note(point.name);
  if (!name.empty()) {
    Add('\t');
    Add(name);
  }
  return EndLine("\n");
}

void OdmListSink::Report(std::vector<ReportItem>& items) const {
  if (disabled_ != 0)
    items.push_back({std::to_string(disabled_) + (disabled_ == 1 ? " disabled point" : " disabled points") +
                         " not written",
                     false});
  names_.Report(items);
}

}  // namespace lodrin
