#include "gcp/GCPStream.h"

namespace lodrin {

namespace {

// ", lines 4, 9, 12" style list of a kind's line numbers, with ", ..." when more were counted
// than listed.
void AppendKind(std::string& text, const GcpReadReport::Kind& kind, std::string_view one, std::string_view many) {
  if (kind.count == 0) return;
  if (!text.empty()) text += "; ";
  text += std::to_string(kind.count);
  text += ' ';
  text += kind.count == 1 ? one : many;
  text += kind.lines.size() == 1 ? " (line " : " (lines ";
  for (std::size_t k = 0; k < kind.lines.size(); ++k) {
    if (k > 0) text += ", ";
    text += std::to_string(kind.lines[k]);
  }
  if (kind.more) text += ", ...";
  text += ')';
}

}  // namespace

GcpPointReader::GcpPointReader(const std::string& path, bool allFields, GcpReadReport* report)
    : reader_(path), allFields_(allFields), report_(report) {
  reader_.StartText();
  size_ = reader_.DataSize();
}

bool GcpPointReader::Next(ControlPoint& point) {
  std::string_view line;
  while (reader_.NextLineView(line, scratch_)) {
    ++number_;
    if (report_ != nullptr) Judge(line);
    if (!IsPointLine(line)) continue;
    if (report_ == nullptr && !allFields_) {
      // The window's read: MapX and MapY alone, by the shortest path.
      std::string_view fields[6];
      detail::GcpTokens(line, fields);
      point.mapX = StrToFloatDefault(fields[4], 0.0);
      point.mapY = StrToFloatDefault(fields[5], 0.0);
    } else {
      ReadAllFields(line, point);
    }
    return true;
  }
  if (report_ != nullptr && reader_.TextAfterEndSignal()) report_->endMarkLine = number_ + 1;
  return false;
}

// What a line is besides a point line, for the report.
void GcpPointReader::Judge(std::string_view line) {
  if (std::memchr(line.data(), '\0', line.size()) != nullptr) report_->binary.Add(number_);
  if (!IsPointLine(line) && !line.empty() && !IsHeaderLine(line)) report_->skipped.Add(number_);
  if (const std::size_t joined = reader_.JoinedLineEnds(); joined != 0) report_->crLineEnds.Add(number_, joined);
}

// Every field of a point line, or MapX and MapY with the others judged for the report.
void GcpPointReader::ReadAllFields(std::string_view line, ControlPoint& point) {
  // The seven fields and, for the report, what follows them: text there is an eighth.
  std::string_view fields[8];
  detail::GcpTokens(line, std::span(fields).first(report_ != nullptr ? 8 : 7));
  const std::string_view flag = fields[1];
  const std::string_view* const values = fields + 2;
  if (report_ != nullptr && !fields[7].empty()) report_->extraFields.Add(number_);
  if (allFields_) {
    point.name = fields[0];
    point.enabled = flag.size() == 3 && (flag[0] | 0x20) == 'y' && (flag[1] | 0x20) == 'e' && (flag[2] | 0x20) == 's';
  }
  double read[5] = {};
  if (report_ != nullptr) {
    // Without all fields only MapX and MapY are used: the others are only judged.
    for (int k = 0; k < 5; ++k) {
      if (allFields_ || k == 2 || k == 3) {
        read[k] = detail::ReportedValue(values[k], number_, *report_);
      } else if (!values[k].empty() && !detail::ReadableValue(values[k])) {
        report_->unreadable.Add(number_);
      }
    }
    // A point without its ground coordinates has lost them.
    if (values[2].empty()) report_->unreadable.Add(number_);
    if (values[3].empty()) report_->unreadable.Add(number_);
  } else {
    for (int k = 0; k < 5; ++k) read[k] = StrToFloatDefault(values[k], 0.0);
  }
  point.imageX = read[0];
  point.imageY = read[1];
  point.mapX = read[2];
  point.mapY = read[3];
  point.mapZ = read[4];
}

std::string GcpReadReport::Text() const {
  std::string text;
  AppendKind(text, skipped, "line skipped", "lines skipped");
  AppendKind(text, unreadable, "number unreadable", "numbers unreadable");
  AppendKind(text, binary, "line with NUL bytes", "lines with NUL bytes");
  AppendKind(text, extraFields, "line with more than 7 fields", "lines with more than 7 fields");
  AppendKind(text, crLineEnds, "line end of CR without LF", "line ends of CR without LF");
  if (endMarkLine != 0) {
    if (!text.empty()) text += "; ";
    text += "text after an end mark on line " + std::to_string(endMarkLine) + " not read";
  }
  return text;
}

}  // namespace lodrin
