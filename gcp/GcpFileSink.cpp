#include "gcp/GcpFileSink.h"

#include <utility>

namespace lodrin {

GcpFileSink::GcpFileSink(std::string path, GcpFormat format, platform::MessageSink messages)
    : path_(std::move(path)), format_(std::move(format)), writer_(std::move(messages)) {}

bool GcpFileSink::Begin(const PointSetInfo& info) {
  crsNotKept_ = !info.coordinateSystem.empty();
  return writer_.Create(path_, format_) || WriteFailure();
}

bool GcpFileSink::Commit() {
  return writer_.Close() || WriteFailure();
}

void GcpFileSink::Report(std::vector<ReportItem>& items) const {
  if (crsNotKept_) items.push_back({"coordinate system not kept: a .gcp file holds none", false});
}

bool GcpFileSink::WriteFailure() {
  return Fail(ConvertFailure::kOutput, "Cannot write the output file " + path_ + ": " + writer_.Error(),
              path_, writer_.ErrorCode());
}

}  // namespace lodrin
