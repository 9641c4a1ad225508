#include "gcp/GcpFileSink.h"

#include <utility>

namespace lodrin {

GcpFileSink::GcpFileSink(std::string path, GcpFormat format, platform::MessageSink messages)
    : path_(std::move(path)), format_(std::move(format)), writer_(std::move(messages)) {}

bool GcpFileSink::Begin(const PointSetInfo& /*info*/) {
  return writer_.Create(path_, format_) || WriteFailure();
}

bool GcpFileSink::Commit() {
  return writer_.Close() || WriteFailure();
}

bool GcpFileSink::WriteFailure() {
  return Fail(ConvertFailure::kOutput, "Cannot write the output file " + path_ + ": " + writer_.Error(),
              path_, writer_.ErrorCode());
}

}  // namespace lodrin
