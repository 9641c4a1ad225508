// A point shape file set as the sink of a conversion: every point becomes one Point record
// (TShapeFile's write state), written with its table, and a .prj when the format names one or
// the source states its coordinate system as WKT, once all points are in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shape/Shape.h"
#include "shape/ShapeSetFormat.h"
#include "support/PointStream.h"
#include "support/RoundedValues.h"

namespace lodrin {

class PointSetSink final : public PointSink {
 public:
  // path names the set's main file; the others are named after it (ShapeSetFiles).
  PointSetSink(std::string path, ShapeSetFormat format);

  // The set's files; without a projection file in the format also the .prj, which the source's
  // coordinate system may give.
  std::vector<std::string> OutputFiles() const override;
  bool KeepsAllFields() const override { return format_.keepNames || format_.z || format_.allColumns; }
  // Reads the projection file the format names, so that a wrong name fails before any input.
  bool Prepare() override;
  // Without a projection file in the format, the source's coordinate system becomes the .prj
  // when it is WKT (a .prj holds nothing else); another form is not kept, and reported.
  bool Begin(const PointSetInfo& info) override;
  bool Put(const ControlPoint& point) override;
  bool Commit() override;
  // What the table could not keep: names cut to its NAME field, image coordinates too wide for
  // N(24,3) (stored as asterisks, which read back as no value); a coordinate system not kept.
  void Report(std::vector<ReportItem>& items) const override;

 private:
  // Counts the values of a point the table cannot keep whole.
  void Judge(const ControlPoint& point);

  std::string path_;
  ShapeSetFormat format_;
  std::string projection_;
  std::string crsNotKept_;  // the source's coordinate system that no .prj can hold
  bool judged_;  // whether the table keeps names or image coordinates, which may not fit
  TShapeFile shape_;
  std::uint64_t namesCut_ = 0;
  std::uint64_t valuesStarred_ = 0;
  std::uint64_t firstCut_ = 0, firstStarred_ = 0;  // the point numbers, from 1
  RoundedValues rounded_;  // image coordinates in the table's 3 decimals
};

}  // namespace lodrin
