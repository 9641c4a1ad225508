// The point lines of a GCP file one at a time, for a caller that needs each point once and
// need not hold them: the lines LoadFromFile turns into points (not empty, not starting with
// ';'), split by the same tokenizer and read by the same StrToFloatDefault, without building a
// TGCPoint or a list. On request it also reports what the file held besides readable points.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gcp/Tokenizer.h"
#include "support/ControlPoint.h"
#include "support/RLMap.h"
#include "text/NumberText.h"

namespace lodrin {

// Whether LoadFromFile reads a line as a point: only its first character decides.
inline bool IsPointLine(std::string_view line) noexcept { return !line.empty() && line[0] != ';'; }

// Whether LoadFromFile takes a line as a header line (";S=", ";D=", ";P=", exact letter case).
inline bool IsHeaderLine(std::string_view line) noexcept {
  return line.size() >= 3 && line[0] == ';' && line[2] == '=' && (line[1] == 'S' || line[1] == 'D' || line[1] == 'P');
}

// What a read met besides readable points, counted per kind with the first line numbers
// (1-based): non-empty lines skipped (comment lines other than the header lines), numbers that
// could not be read and became 0 (a value field that is present but not a number, or a missing
// MapX or MapY), lines with NUL bytes (binary data), point lines with more than seven fields
// (the further ones are not read), line ends of CR without LF (the line reader joins the lines
// they end, so points are lost), and an end mark (byte 26 at the start of a line) with text
// after it, which is not read.
//
// A field is what the tokenizer gives: a run of characters other than blank and tab. Blanks and
// tabs after the seventh field make no eighth; only text after them does.
class GcpReadReport {
 public:
  // Line numbers listed per kind; further ones are only counted.
  static constexpr std::size_t kListedLines = 5;

  struct Kind {
    std::uint64_t count = 0;
    std::vector<std::uint64_t> lines;  // the first kListedLines distinct line numbers
    bool more = false;                 // further lines had this kind too
    void Add(std::uint64_t line, std::uint64_t times = 1) {
      count += times;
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
  Kind extraFields;
  Kind crLineEnds;
  std::uint64_t endMarkLine = 0;  // the line of an end mark with text after it; 0 when none

  // True when the file held nothing but point lines of at most seven fields with readable
  // numbers, header lines and empty lines, each ended by LF (with or without CR) or the end.
  bool Clean() const noexcept {
    return skipped.count == 0 && unreadable.count == 0 && binary.count == 0 && extraFields.count == 0 &&
           crLineEnds.count == 0 && endMarkLine == 0;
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

// Whether a value field present in the line is a number StrToFloatDefault reads. The usual text
// (a sign, at most 15 digits, at most one '.') is judged by a scan alone, which costs less than
// reading its value; any other text is read. For the fields whose value the caller does not use.
inline bool ReadableValue(std::string_view token) {
  const char* p = token.data();
  const char* const end = p + token.size();
  if (p != end && (*p == '-' || *p == '+')) ++p;
  std::size_t digits = 0;
  bool mark = false;
  for (; p != end; ++p) {
    if (*p >= '0' && *p <= '9') {
      ++digits;
    } else if (*p == '.' && !mark) {
      mark = true;
    } else {
      break;
    }
  }
  if (p == end && digits > 0 && digits <= 15) return true;
  return !std::isnan(StrToFloatDefault(token, std::numeric_limits<double>::quiet_NaN()));
}
}  // namespace detail

// Reads the point lines of a GCP file one at a time, in file order. Throws EReadLineError (with
// the line reader's reason) when the file cannot be read, from the constructor, or changed
// while it was read, from Next.
class GcpPointReader {
 public:
  // allFields fills every field of a point (else MapX and MapY only, the fifth and sixth
  // fields, 0 where missing or not a number). report, when given, is filled as it says.
  GcpPointReader(const std::string& path, bool allFields, GcpReadReport* report);

  // The next point line's point; false at the end signal.
  bool Next(ControlPoint& point);
  // Bytes read so far, and the file's size.
  std::uint64_t BytesRead() const noexcept { return static_cast<std::uint64_t>(reader_.Position() + 1); }
  std::uint64_t FileSize() const noexcept { return size_; }

 private:
  void Judge(std::string_view line);
  void ReadAllFields(std::string_view line, ControlPoint& point);

  TReadLine reader_;
  std::uint64_t size_ = 0;
  bool allFields_;
  GcpReadReport* report_;
  std::string scratch_;
  std::uint64_t number_ = 0;  // of the line read last, from 1
};

// Calls onPoint(point, bytesRead, fileSize) for every point line of the GCP file at path, in
// file order, as GcpPointReader reads them. Returns true when the file was read to its end
// signal; false, with error set to the line reader's reason, when it could not be read or
// changed while it was read.
template <typename OnPoint>
bool ReadGcpPoints(const std::string& path, bool allFields, GcpReadReport* report, OnPoint&& onPoint,
                   std::string& error) {
  error.clear();
  try {
    GcpPointReader reader(path, allFields, report);
    ControlPoint point;
    point.enabled = false;
    while (reader.Next(point)) onPoint(static_cast<const ControlPoint&>(point), reader.BytesRead(), reader.FileSize());
  } catch (const EReadLineError& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace lodrin
