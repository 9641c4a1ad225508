#include "formats/QgisPoints.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "text/CrsText.h"
#include "text/NumberText.h"

namespace lodrin {

namespace {

constexpr std::string_view kCrsPrefix = "#CRS:";
constexpr std::string_view kHeader = "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual";
constexpr std::size_t kNumberFields = 4;
constexpr std::size_t kEnableField = 4;
// Fields 6 to 8 are the residuals QGIS worked out from the points (dX, dY, residual). They hold
// nothing of a point, and QGIS fills them again itself; they are not read, so that a file whose
// residuals say "nan" (a transform QGIS could not fit) still reads.
constexpr std::size_t kFieldsRead = 8;
constexpr std::string_view kFieldNames[kNumberFields] = {"mapX", "mapY", "sourceX", "sourceY"};

// An image line as QGIS's Y and back: the line downwards is Y upwards from 0 at the top. Zero
// of either sign stays 0: "-0" has no meaning as a row, and would show as "-0.000" in a .gcp.
constexpr double FlippedRow(double value) noexcept { return 0.0 - value; }

// The line's fields: split at commas, or at tabs when the line has no comma (the files of
// QGIS's earlier Georeferencer). Only the first kFieldsRead are kept; count is the number of
// all of them. Fields past those are reported only when they hold text: a trailing comma
// loses nothing.
struct Fields {
  std::string_view field[kFieldsRead];
  std::size_t count = 0;
  // Whether a field past the kFieldsRead-th holds more than blanks.
  bool textPastRead = false;
};

Fields Split(std::string_view line) {
  const char separator = line.find(',') != std::string_view::npos ? ',' : '\t';
  Fields fields;
  for (;;) {
    const std::size_t end = line.find(separator);
    const std::string_view field = line.substr(0, end);
    if (fields.count < kFieldsRead) {
      fields.field[fields.count] = field;
    } else if (!StripBlanks(field).empty()) {
      fields.textPastRead = true;
    }
    ++fields.count;
    if (end == std::string_view::npos) break;
    line.remove_prefix(end + 1);
  }
  return fields;
}

// Whether the line holds nothing but blanks: such lines are passed over wherever they stand.
bool IsEmptyLine(std::string_view line) { return StripBlanks(line).empty(); }

}  // namespace

QgisPointsSource::QgisPointsSource(std::string path) : TextPointSource(std::move(path), "QGIS points file") {}

// Reads up to the first point's line: the coordinate system is known when the sink begins.
// Empty lines are passed over here too: the first line with text is the "#CRS:" line when it
// starts so, and the header is the first line with text that is not that one. The header is
// never read as a point, as in QGIS; when it does read as one (a file written without its
// header), that is reported.
bool QgisPointsSource::Open(const ReadRequest& /*request*/) {
  // Every field is read whatever the request: a bad one fails the file either way.
  if (!OpenFile()) return false;
  std::string_view line;
  bool crsLine = true;
  while (NextTextLine(line)) {
    if (crsLine && line.starts_with(kCrsPrefix)) {
      line.remove_prefix(kCrsPrefix.size());
      info_.coordinateSystem = std::string(StripBlanks(line));
      crsLine = false;
      continue;
    }
    const Fields fields = Split(line);
    bool numbers = fields.count >= kNumberFields;
    for (std::size_t i = 0; numbers && i < kNumberFields; ++i)
      numbers = !std::isnan(StrToFloatDefault(fields.field[i], std::numeric_limits<double>::quiet_NaN()));
    if (numbers) noticed_.Add("a point's line taken for the header, as QGIS does, and skipped", LineNumber());
    return true;
  }
  return Failure().kind == ConvertFailure::kNone;
}

bool QgisPointsSource::Next(ControlPoint& point) {
  std::string_view line;
  return NextTextLine(line) && ReadPoint(line, point);
}

bool QgisPointsSource::NextTextLine(std::string_view& line) {
  if (ended_ || Failure().kind != ConvertFailure::kNone) return false;
  while (NextLine(line)) {
    if (!IsEmptyLine(line)) return true;
  }
  ended_ = true;
  return false;
}

bool QgisPointsSource::ReadPoint(std::string_view line, ControlPoint& point) {
  const Fields fields = Split(line);
  if (fields.count < kNumberFields)
    return LineFailure(std::to_string(fields.count) + (fields.count == 1 ? " field" : " fields") +
                       ", at least 4 needed");
  double values[kNumberFields];
  for (std::size_t i = 0; i < kNumberFields; ++i) {
    values[i] = StrToFloatDefault(fields.field[i], std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(values[i]))
      return LineFailure(NotANumber(kFieldNames[i], fields.field[i]));
  }
  bool enabled = true;  // QGIS's first files had no enable field
  if (fields.count > kEnableField) {
    const std::string_view enable = StripBlanks(fields.field[kEnableField]);
    if (enable != "1" && enable != "0")
      return LineFailure("enable is neither 1 nor 0: " + Quoted(fields.field[kEnableField]));
    enabled = enable == "1";
  }
  if (fields.textPastRead) noticed_.Add("fields past the 8th ignored", LineNumber());

  ++count_;
  const auto written = std::to_chars(name_.data(), name_.data() + name_.size(), count_);
  point.name = std::string_view(name_.data(), static_cast<std::size_t>(written.ptr - name_.data()));
  point.enabled = enabled;
  point.mapX = values[0];
  point.mapY = values[1];
  point.imageX = values[2];
  point.imageY = FlippedRow(values[3]);
  point.mapZ = 0;
  return true;
}

QgisPointsSink::QgisPointsSink(std::string path) : TextPointSink(std::move(path)) {}

bool QgisPointsSink::Begin(const PointSetInfo& info) {
  if (!Create()) return false;
  if (IsWkt(info.coordinateSystem)) {
    Add("#CRS: ");
    Add(OneLine(info.coordinateSystem));
    if (!EndLine()) return false;
  } else if (!StripBlanks(info.coordinateSystem).empty()) {
    crsLost_ = "coordinate system not kept: a .points file states it only as WKT, not as \"" +
               OneLine(info.coordinateSystem) + "\"";
  }
  Add(kHeader);
  return EndLine();
}

bool QgisPointsSink::Put(const ControlPoint& point) {
  ++count_;
  const std::pair<std::string_view, double> values[] = {
      {"mapX", point.mapX}, {"mapY", point.mapY}, {"imageX", point.imageX}, {"imageY", point.imageY}};
  for (const auto& [field, value] : values) {
    if (!std::isfinite(value))
      return Fail(ConvertFailure::kOutput,
                  "Cannot write the output file " + Path() + ": point " + std::to_string(count_) + " (" +
                      Quoted(point.name) + "): " + std::string(field) + " is " + ShortestText(value) +
                      ", a .points file holds only finite numbers",
                  Path());
  }
  char number[24];
  const auto written = std::to_chars(number, number + sizeof number, count_);
  if (point.name != std::string_view(number, static_cast<std::size_t>(written.ptr - number)))
    namesLost_ = true;
  if (point.mapZ != 0) zLost_ = true;

  AddNumber(point.mapX);
  Add(',');
  AddNumber(point.mapY);
  Add(',');
  AddNumber(point.imageX);
  Add(',');
  AddNumber(FlippedRow(point.imageY));
  if (!point.residuals) {
    Add(point.enabled ? ",1,0,0,0" : ",0,0,0,0");
    return EndLine();
  }
  // A fit's pixel residuals as QGIS shows them: its dY points up, as its sourceY is minus the
  // line.
  Add(point.enabled ? ",1," : ",0,");
  AddNumber(point.residuals->pixel);
  Add(',');
  AddNumber(FlippedRow(point.residuals->line));
  Add(',');
  AddNumber(point.residuals->length);
  return EndLine();
}

void QgisPointsSink::Report(std::vector<ReportItem>& items) const {
  if (!crsLost_.empty()) items.push_back({crsLost_, false});
  if (namesLost_ && zLost_) {
    items.push_back({"names and Z not kept: a .points file holds neither", false});
  } else if (namesLost_) {
    items.push_back({"names not kept: a .points file holds none", false});
  } else if (zLost_) {
    items.push_back({"Z not kept: a .points file holds none", false});
  }
}

}  // namespace lodrin
