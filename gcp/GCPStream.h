// The point lines of a GCP file one at a time, for a caller that needs each point once and
// need not hold them: the lines LoadFromFile turns into points (not empty, not starting with
// ';'), split by the same tokenizer and read by the same StrToFloatDefault, without building a
// TGCPoint or a list. On request it also reports what the file held besides readable points.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "gcp/NumberText.h"
#include "gcp/Tokenizer.h"
#include "support/RLMap.h"

namespace lodrin {

// Whether LoadFromFile reads a line as a point: only its first character decides.
inline bool IsPointLine(std::string_view line) noexcept { return !line.empty() && line[0] != ';'; }

// Whether LoadFromFile takes a line as a header line (";S=", ";D=", ";P=", exact letter case).
inline bool IsHeaderLine(std::string_view line) noexcept {
  return line.size() >= 3 && line[0] == ';' && line[2] == '=' && (line[1] == 'S' || line[1] == 'D' || line[1] == 'P');
}

// One point line as the stream reads it. With all fields every member is filled; otherwise only
// MapX and MapY (the rest stay empty, false and 0).
struct GcpLinePoint {
  std::string_view name;  // valid during the call only
  bool enabled = false;
  double imageX = 0;
  double imageY = 0;
  double mapX = 0;
  double mapY = 0;
  double mapZ = 0;
};

// What a read met besides readable points, counted per kind with the first line numbers
// (1-based): non-empty lines skipped (comment lines other than the header lines), numbers that
// could not be read and became 0 (a value field that is present but not a number, or a missing
// MapX or MapY), lines with NUL bytes (binary data), and an end mark (byte 26 at the start of a
// line) with text after it, which is not read.
class GcpReadReport {
 public:
  // Line numbers listed per kind; further ones are only counted.
  static constexpr std::size_t kListedLines = 5;

  struct Kind {
    std::uint64_t count = 0;
    std::vector<std::uint64_t> lines;  // the first kListedLines distinct line numbers
    bool more = false;                 // further lines had this kind too
    void Add(std::uint64_t line) {
      ++count;
      if (!lines.empty() && lines.back() == line) return;
      if (lines.size() < kListedLines) {
        lines.push_back(line);
      } else {
        more = true;
      }
    }
  };

  Kind skipped;
  Kind unreadable;
  Kind binary;
  std::uint64_t endMarkLine = 0;  // the line of an end mark with text after it; 0 when none

  // True when the file held nothing but point lines with readable numbers, header lines and
  // empty lines.
  bool Clean() const noexcept {
    return skipped.count == 0 && unreadable.count == 0 && binary.count == 0 && endMarkLine == 0;
  }
  // "3 lines skipped (lines 4, 9, 12); 2 numbers unreadable (lines 17, 18)"; empty when clean.
  std::string Text() const;
};

namespace detail {
// A value field for the report: its number, or 0 counted as unreadable when the token is there
// but is not a number.
inline double ReportedValue(std::string_view token, std::uint64_t line, GcpReadReport& report) {
  if (token.empty()) return 0.0;
  const double value = StrToFloatDefault(token, std::numeric_limits<double>::quiet_NaN());
  if (!std::isnan(value)) return value;
  report.unreadable.Add(line);
  return 0.0;
}
}  // namespace detail

// Calls onPoint(point, bytesRead, fileSize) for every point line of the GCP file at path, in
// file order. allFields fills every field of the point (else MapX and MapY only, the fifth and
// sixth fields, 0 where missing or not a number). report, when given, is filled as it says.
// Returns true when the file was read to its end signal; false, with error set to the line
// reader's reason, when it could not be read or changed while it was read.
template <typename OnPoint>
bool ReadGcpPoints(const std::string& path, bool allFields, GcpReadReport* report, OnPoint&& onPoint,
                   std::string& error) {
  error.clear();
  try {
    TReadLine reader(path);
    const std::uint64_t size = reader.FileSize();
    std::string_view line;
    std::string scratch;
    std::uint64_t number = 0;
    GcpLinePoint point;
    while (reader.NextLineView(line, scratch)) {
      ++number;
      if (report != nullptr) {
        if (std::memchr(line.data(), '\0', line.size()) != nullptr) report->binary.Add(number);
        if (!IsPointLine(line) && !line.empty() && !IsHeaderLine(line)) report->skipped.Add(number);
      }
      if (!IsPointLine(line)) continue;
      SetTokenText(line);
      if (report == nullptr && !allFields) {
        for (int field = 0; field < 4; ++field) (void)detail::NextTokenView(kGcpDelimiters);
        point.mapX = StrToFloatDefault(detail::NextTokenView(kGcpDelimiters), 0.0);
        point.mapY = StrToFloatDefault(detail::NextTokenView(kGcpDelimiters), 0.0);
      } else {
        const std::string_view name = detail::NextTokenView(kGcpDelimiters);
        const std::string_view flag = detail::NextTokenView(kGcpDelimiters);
        std::string_view values[5];
        for (std::string_view& value : values) value = detail::NextTokenView(kGcpDelimiters);
        if (allFields) {
          point.name = name;
          point.enabled = flag.size() == 3 && (flag[0] | 0x20) == 'y' && (flag[1] | 0x20) == 'e' && (flag[2] | 0x20) == 's';
        }
        double read[5];
        if (report != nullptr) {
          for (int k = 0; k < 5; ++k) read[k] = detail::ReportedValue(values[k], number, *report);
          // A point without its ground coordinates has lost them.
          if (values[2].empty()) report->unreadable.Add(number);
          if (values[3].empty()) report->unreadable.Add(number);
        } else {
          for (int k = 0; k < 5; ++k) read[k] = StrToFloatDefault(values[k], 0.0);
        }
        point.imageX = read[0];
        point.imageY = read[1];
        point.mapX = read[2];
        point.mapY = read[3];
        point.mapZ = read[4];
      }
      onPoint(static_cast<const GcpLinePoint&>(point), static_cast<std::uint64_t>(reader.Position() + 1), size);
    }
    if (report != nullptr && reader.TextAfterEndSignal()) report->endMarkLine = number + 1;
  } catch (const EReadLineError& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace lodrin
