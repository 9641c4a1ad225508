// Test helpers for sources and sinks of control points: a point that owns its name and compares
// bit for bit, a source read to its end and a list of points written through a sink, both
// through the interface a conversion uses.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/PointStream.h"

namespace lodrin::testing {

inline bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// A point that owns its name, to keep after the source moves on. Compared bit for bit, so that
// -0 and 0 differ and a NaN equals itself.
struct OwnedPoint {
  std::string name;
  bool enabled = true;
  double imageX = 0, imageY = 0, mapX = 0, mapY = 0, mapZ = 0;

  static OwnedPoint Of(const ControlPoint& p) {
    return {std::string(p.name), p.enabled, p.imageX, p.imageY, p.mapX, p.mapY, p.mapZ};
  }
  // The point as a sink takes it; its name refers to this point's.
  ControlPoint View() const { return {name, enabled, imageX, imageY, mapX, mapY, mapZ}; }

  friend bool operator==(const OwnedPoint& a, const OwnedPoint& b) {
    return a.name == b.name && a.enabled == b.enabled && SameBits(a.imageX, b.imageX) &&
           SameBits(a.imageY, b.imageY) && SameBits(a.mapX, b.mapX) && SameBits(a.mapY, b.mapY) &&
           SameBits(a.mapZ, b.mapZ);
  }
  friend std::ostream& operator<<(std::ostream& out, const OwnedPoint& p) {
    std::ostringstream text;
    text.precision(17);
    text << '{' << p.name << ' ' << p.enabled << ' ' << p.imageX << ' ' << p.imageY << ' ' << p.mapX << ' '
         << p.mapY << ' ' << p.mapZ << '}';
    return out << text.str();
  }
};

// Two lists of points, bit for bit; a failure names the first point that differs.
inline ::testing::AssertionResult SamePoints(const std::vector<OwnedPoint>& got, const std::vector<OwnedPoint>& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " points, " << want.size() << " expected";
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!(got[i] == want[i]))
      return ::testing::AssertionFailure() << "point " << i << ": got " << got[i] << ", expected " << want[i];
  return ::testing::AssertionSuccess();
}

// What a source gave through the interface the conversion uses.
struct Read {
  bool opened = false;  // Open passed
  bool ok = false;      // and so did every point and Finish
  PointsFailure failure;
  std::string coordinateSystem;
  std::vector<OwnedPoint> points;
  std::vector<ReportItem> report;
};

// Reads the source to its end; the end stays the end, and Finish passes when nothing failed
// before (nothing changes the files of a test meanwhile).
inline Read ReadSource(PointSource& source, const ReadRequest& request) {
  Read read;
  read.opened = source.Open(request);
  if (read.opened) {
    ControlPoint p;
    while (source.Next(p)) read.points.push_back(OwnedPoint::Of(p));
    EXPECT_FALSE(source.Next(p)) << "the end stays the end";
    if (source.Failure().kind == ConvertFailure::kNone) {
      read.ok = source.Finish();
      EXPECT_TRUE(read.ok) << source.Failure().status;
    }
  }
  read.failure = source.Failure();
  read.coordinateSystem = source.Info().coordinateSystem;
  source.Report(read.report);
  return read;
}

// What a sink did: whether every step passed, its failure and its report.
struct Written {
  bool ok = false;
  PointsFailure failure;
  std::vector<ReportItem> report;
};

// Prepare, Begin, the points up to the first that fails, and Commit when all passed.
inline Written WriteSink(PointSink& sink, const PointSetInfo& info, const std::vector<OwnedPoint>& points) {
  Written written;
  written.ok = sink.Prepare() && sink.Begin(info);
  for (std::size_t i = 0; written.ok && i < points.size(); ++i) written.ok = sink.Put(points[i].View());
  written.ok = written.ok && sink.Commit();
  written.failure = sink.Failure();
  sink.Report(written.report);
  return written;
}

// The report's items, a line each, those --strict refuses marked.
inline std::string ReportText(const std::vector<ReportItem>& items) {
  std::string text;
  for (const ReportItem& item : items) text += item.text + (item.refusedWhenStrict ? " [strict]" : "") + "\n";
  return text;
}

// A double's bits as 16 hexadecimal digits, as Python's struct.pack('>d', v).hex() gives them.
inline std::string BitsHex(double value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
  return text;
}

}  // namespace lodrin::testing
