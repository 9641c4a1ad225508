/*
 * Feeds a conversion from a GcpPointReader, turning the EReadLineError it throws into a recorded
 * failure. Open must come before Next, which uses reader_ without checking that it exists.
 */
#include "gcp/GcpFileSource.h"

#include "support/InputFailure.h"

namespace lodrin {

bool GcpFileSource::Open(const ReadRequest& request) {
  reported_ = request.report;
  try {
    // The reader gets a report to fill only on request; Report tests the same flag.
    reader_.emplace(path_, request.allFields, reported_ ? &report_ : nullptr);
  } catch (const EReadLineError& error) {
    return ReadFailure(error.what());
  }
  return true;
}

bool GcpFileSource::Next(ControlPoint& point) {
  try {
    return reader_->Next(point);
  } catch (const EReadLineError& error) {
    return ReadFailure(error.what());
  }
}

bool GcpFileSource::ReadFailure(const std::string& reason) {
  const PointsFailure failure = InputReadFailure(Kind(), path_, reason);
  return Fail(failure.kind, failure.status, failure.file, failure.systemCode);
}

void GcpFileSource::Report(std::vector<ReportItem>& items) const {
  if (!reported_ || report_.Clean()) return;
  items.push_back({report_.Text(), true});
}

}  // namespace lodrin
