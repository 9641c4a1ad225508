/*
 * Streams converted points into a GCP text file and keeps tallies of what the format loses on the
 * way. Begin creates the file, Put notes each point's losses before appending its line, and Commit
 * closes the file, without which it does not appear. Report turns the tallies into messages.
 */
#include "gcp/GcpFileSink.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "text/NumberText.h"

namespace lodrin {

GcpFileSink::GcpFileSink(std::string path, GcpFormat format, platform::MessageSink messages)
    : path_(std::move(path)), format_(std::move(format)), writer_(std::move(messages)) {
  // As the writer clamps them.
  decimals_ = std::clamp(format_.decimals, 0, kMaxDecimals);
  // Without decimalsZ, MapZ takes the clamped decimals, so the rounding tallies match the digits
  // written.
  decimalsZ_ = std::clamp(format_.decimalsZ.value_or(decimals_), 0, kMaxDecimals);
}

bool GcpFileSink::Begin(const PointSetInfo& info) {
  crsNotKept_ = !info.coordinateSystem.empty();
  return writer_.Create(path_, format_) || WriteFailure();
}

bool GcpFileSink::Put(const ControlPoint& point) {
  // Counts values, not points: a point with nan in MapX and MapY adds 2, and only the first such
  // point's name is kept.
  for (const double value : {point.imageX, point.imageY, point.mapX, point.mapY, point.mapZ}) {
    if (std::isfinite(value)) continue;
    if (notFinite_++ == 0) firstNotFinite_ = PrintableName(point.name);
  }
  rounded_.Note(point.imageX, decimals_);
  rounded_.Note(point.imageY, decimals_);
  rounded_.Note(point.mapX, decimals_, true);
  rounded_.Note(point.mapY, decimals_, true);
  rounded_.NoteLatitude(point.mapY);
  rounded_.Note(point.mapZ, decimalsZ_);
  if (!NeedsTokenName(point.name)) return writer_.Append(point) || WriteFailure();
  names_.Note(point.name);
  name_.assign(point.name);
  MakeTokenName(name_);
  // The caller's point is const, so a copy carries the new name; name_ is a member and must hold
  // its final text before renamed_ refers to it.
  renamed_ = point;
  renamed_.name = name_;
  return writer_.Append(renamed_) || WriteFailure();
}

bool GcpFileSink::Commit() {
  return writer_.Close() || WriteFailure();
}

void GcpFileSink::Report(std::vector<ReportItem>& items) const {
  names_.Report(items);
  rounded_.Report(items);
  if (notFinite_ > 0)
    items.push_back({std::to_string(notFinite_) + (notFinite_ == 1 ? " value" : " values") +
                     " no finite number, written as nan or inf, which a .gcp reads as 0 (first: point " +
                     firstNotFinite_ + ")"});
  if (crsNotKept_) items.push_back({"coordinate system not kept: a .gcp file holds none", false});
}

bool GcpFileSink::WriteFailure() {
  return Fail(ConvertFailure::kOutput, "Cannot write the output file " + path_ + ": " + writer_.Error(),
              path_, writer_.ErrorCode());
}

}  // namespace lodrin
