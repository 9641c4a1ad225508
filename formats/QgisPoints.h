// The control point file of QGIS's Georeferencer (.points): an optional "#CRS: <WKT>" line,
// a header line, then per point "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual". QGIS puts
// an unreferenced image's rows at negative Y: sourceX is the pixel, sourceY minus the line.
// The file holds neither names nor Z: a reader names the points 1, 2, 3... and gives Z 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/TextPoints.h"

namespace lodrin {

// Reads a .points file as QGIS reads it: the optional "#CRS:" first line, then one line that
// is always skipped (the header), then lines split at commas, or at tabs when a line has no
// comma (older files). A line needs at least 4 fields; a missing enable field means enabled.
class QgisPointsSource final : public TextPointSource {
 public:
  explicit QgisPointsSource(std::string path);

  bool Open(const ReadRequest& request) override;
  bool Next(ControlPoint& point) override;
  // The lines of more than 8 fields (what is past the 8th is not read).
  void Report(std::vector<ReportItem>& items) const override { noticed_.Report(items); }
  std::string NegativeLinesNote() const override {
    return "every sourceY is positive, but QGIS stores minus the line (0 at the top, negative below): were the "
           "lines written without their sign?";
  }

 private:
  // The next line with text; false at the end and ever after it (the line reader would read on
  // past an end mark of byte 26), or after a failure.
  bool NextTextLine(std::string_view& line);
  bool ReadPoint(std::string_view line, ControlPoint& point);

  bool ended_ = false;

  std::uint64_t count_ = 0;      // points read so far: the next point's name is count_ + 1
  std::array<char, 24> name_{};  // the running number of the point last read
  NoticedLines noticed_;
};

// Writes a .points file: the "#CRS:" line when the coordinate system is WKT, the header, one
// line per point with the shortest number texts, LF line ends. The residual columns hold 0
// unless the points carry a fit's pixel residuals (ControlPoint::residuals).
class QgisPointsSink final : public TextPointSink {
 public:
  explicit QgisPointsSink(std::string path);

  bool Begin(const PointSetInfo& info) override;
  bool Put(const ControlPoint& point) override;
  // What the file could not hold: a coordinate system that is not WKT, names, Z.
  void Report(std::vector<ReportItem>& items) const override;

 private:
  std::uint64_t count_ = 0;  // points written so far
  bool namesLost_ = false;   // some name differs from its running number
  bool zLost_ = false;       // some Z is not 0
  std::string crsLost_;      // the coordinate system not written, when it is not WKT
};

}  // namespace lodrin
