// What the fuzz targets of the control point readers share: a point that owns its name and
// compares bit for bit, a source read to its end under the checks that hold for every reader,
// the comparison of an input read with and without a byte order mark, and points written
// through a sink and read back.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/portable.h"
#include "support/PointStream.h"

namespace lodrin::fuzz {

struct OwnedPoint {
  std::string name;
  bool enabled = true;
  std::array<std::uint64_t, 5> bits{};  // imageX, imageY, mapX, mapY, mapZ
  bool operator==(const OwnedPoint&) const = default;

  double Value(std::size_t i) const { return BitCopy<double>(bits[i]); }
  // The point as a sink takes it; its name refers to this point's.
  ControlPoint View() const { return {name, enabled, Value(0), Value(1), Value(2), Value(3), Value(4)}; }
};

struct Read {
  bool opened = false;  // Open passed
  bool ok = false;      // and so did every point and Finish
  PointsFailure failure;
  std::string coordinateSystem;
  std::vector<OwnedPoint> points;
  std::vector<ReportItem> report;
};

// How a reader is read and what its failures and report may hold.
struct ReaderRules {
  std::string_view kind;  // a failure's status starts "Cannot read the <kind> <path>: "
  ReadRequest request{true, true};
  bool mayRefuse = false;   // a failure may be kRefused (a choice the file leaves to the user)
  bool mayRemark = false;   // the report may hold remarks that --strict lets pass
};

// Reads the source to its end and aborts where a check every reader must pass fails: every
// value finite, the progress within the total, the end stays the end, Finish passes when
// nothing failed, a failure (and only a failure) stops the reading and is a reading failure
// naming the file, every report item has a text.
inline Read ReadToEnd(PointSource& source, const std::string& path, const ReaderRules& rules) {
  Read read;
  read.opened = source.Open(rules.request);
  read.coordinateSystem = source.Info().coordinateSystem;
  if (read.opened) {
    ControlPoint p;
    while (source.Next(p)) {
      OwnedPoint& owned = read.points.emplace_back();
      owned.name = std::string(p.name);
      owned.enabled = p.enabled;
      const double values[5] = {p.imageX, p.imageY, p.mapX, p.mapY, p.mapZ};
      for (std::size_t i = 0; i < 5; ++i) {
        if (!std::isfinite(values[i])) std::abort();
        owned.bits[i] = BitCopy<std::uint64_t>(values[i]);
      }
      if (source.Done() > source.Total()) std::abort();
    }
    if (source.Next(p)) std::abort();  // the end stays the end, after a failure too
    if (source.Failure().kind == ConvertFailure::kNone && !source.Finish()) std::abort();
  }
  read.failure = source.Failure();
  read.ok = read.opened && read.failure.kind == ConvertFailure::kNone;
  if (read.ok != (read.failure.kind == ConvertFailure::kNone)) std::abort();
  source.Report(read.report);
  if (read.failure.kind != ConvertFailure::kNone) {
    const bool kindOk = read.failure.kind == ConvertFailure::kInputUnreadable ||
                        (rules.mayRefuse && read.failure.kind == ConvertFailure::kRefused);
    if (!kindOk || read.failure.file != path ||
        !read.failure.status.starts_with("Cannot read the " + std::string(rules.kind) + " " + path + ": "))
      std::abort();
  }
  for (const ReportItem& item : read.report)
    if (item.text.empty() || !(item.refusedWhenStrict || rules.mayRemark)) std::abort();
  return read;
}

template <typename Source>
Read ReadFile(const std::string& path, const ReaderRules& rules) {
  Source source(path);
  return ReadToEnd(source, path, rules);
}

// Whether every point is named by its running number, from 1.
inline bool NamedByRunningNumbers(const std::vector<OwnedPoint>& points) {
  for (std::size_t i = 0; i < points.size(); ++i)
    if (points[i].name != std::to_string(i + 1)) return false;
  return true;
}

// Lines as the line reader counts them (LF and byte 26 end one).
inline std::size_t LineCount(std::span<const std::uint8_t> bytes) {
  std::size_t lines = 1;
  for (const std::uint8_t b : bytes) lines += (b == '\n' || b == 26) ? 1 : 0;
  return lines;
}

// Whether a reading failed for an encoding the readers do not take (UTF-32, UTF-16 without its
// mark or broken), which only a file's first bytes or a broken UTF-16 text decide.
inline bool RefusedEncoding(const PointsFailure& failure) {
  return failure.status.find(": it is UTF-") != std::string::npos ||
         failure.status.find(": it looks like UTF-16") != std::string::npos;
}

// Whether bytes start with the mark of UTF-16 or UTF-32 (of either byte order).
inline bool StartsWithWideMark(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
    return true;
  return bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0xFE && bytes[3] == 0xFF;
}

// The bytes after a UTF-8 byte order mark at the start, which must read as the whole input
// does; none when there is no mark, nothing after it, or a second mark of any encoding (which
// is text of the first line after the first mark).
inline std::optional<std::span<const std::uint8_t>> AfterByteOrderMark(std::span<const std::uint8_t> bytes) {
  const auto markAt = [&](std::size_t at) {
    return bytes.size() >= at + 3 && bytes[at] == 0xEF && bytes[at + 1] == 0xBB && bytes[at + 2] == 0xBF;
  };
  if (!markAt(0) || markAt(3) || bytes.size() <= 3 || StartsWithWideMark(bytes.subspan(3))) return std::nullopt;
  return bytes.subspan(3);
}

// What a status says after the file's path: the line and what is wrong there.
inline std::string_view AfterPath(std::string_view status, std::string_view path) {
  const std::size_t at = status.find(path);
  return at == std::string_view::npos ? status : status.substr(at + path.size());
}

// Whether two files of the same text read alike: the points, the coordinate system, the failure
// and what its status says after the path, and as many report items.
inline bool ReadAlike(const Read& a, const std::string& pathA, const Read& b, const std::string& pathB) {
  return a.points == b.points && a.coordinateSystem == b.coordinateSystem && a.failure.kind == b.failure.kind &&
         AfterPath(a.failure.status, pathA) == AfterPath(b.failure.status, pathB) &&
         a.report.size() == b.report.size();
}

// Whether a text holds a control character (one a GDAL option file cannot write).
inline bool HoldsControlCharacter(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// Puts every point; false at the first the sink refuses.
inline bool PutAll(PointSink& sink, const std::vector<OwnedPoint>& points) {
  for (const OwnedPoint& p : points)
    if (!sink.Put(p.View())) return false;
  return true;
}

// Writes the points to a new file at path through a Sink, every step of which must pass, and
// reads that file back through a Source; what the sink reported goes to report.
template <typename Sink, typename Source>
Read WriteAndReadBack(const std::vector<OwnedPoint>& points, const std::string& coordinateSystem,
                      const std::string& path, const ReaderRules& rules, std::vector<ReportItem>& report) {
  {
    Sink sink(path);
    PointSink& s = sink;
    if (!s.Prepare() || !s.Begin({coordinateSystem, -1}) || !PutAll(s, points) || !s.Commit()) std::abort();
    s.Report(report);
  }
  return ReadFile<Source>(path, rules);
}

}  // namespace lodrin::fuzz
