#include "gcp/GcpFileSource.h"

#include "support/helpers.h"

namespace lodrin {

bool GcpFileSource::Open(const ReadRequest& request) {
  reported_ = request.report;
  try {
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

// The line reader's reasons say little to a user but for a file that changed.
bool GcpFileSource::ReadFailure(const std::string& reason) {
  if (!FileExists(path_))
    return Fail(ConvertFailure::kInputMissing, "Cannot read the GCP file: " + path_ + " does not exist",
                path_);
  if (reason == kFileChangedMessage)
    return Fail(ConvertFailure::kInputChanged,
                "Cannot read the GCP file " + path_ + ": " + kFileChangedMessage, path_);
  return Fail(ConvertFailure::kInputUnreadable,
              "Cannot read the GCP file " + path_ + ": it is empty or cannot be read", path_);
}

void GcpFileSource::Report(std::vector<ReportItem>& items) const {
  if (!reported_ || report_.Clean()) return;
  items.push_back({report_.Text(), true});
}

}  // namespace lodrin
