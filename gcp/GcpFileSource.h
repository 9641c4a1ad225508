// A GCP text file as the source of a conversion: its point lines one at a time, as the window's
// reader reads them (GcpPointReader), with the read report on request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gcp/GCPStream.h"
#include "support/PointStream.h"

namespace lodrin {

class GcpFileSource final : public PointSource {
 public:
  explicit GcpFileSource(std::string path) : path_(std::move(path)) {}

  std::vector<std::string> InputFiles() const override { return {path_}; }
  std::string Kind() const override { return "GCP file"; }
  bool Open(const ReadRequest& request) override;
  const PointSetInfo& Info() const override { return info_; }
  bool Next(ControlPoint& point) override;
  // In lines of a typical length: the number of points is not known before the end.
  std::uint64_t Done() const override { return reader_ ? reader_->BytesRead() / kTypicalLineBytes : 0; }
  std::uint64_t Total() const override { return reader_ ? reader_->FileSize() / kTypicalLineBytes : 0; }
  // The read report's text as one item, when it was asked for and is not clean.
  void Report(std::vector<ReportItem>& items) const override;

 private:
  static constexpr std::uint64_t kTypicalLineBytes = 64;
  bool ReadFailure(const std::string& reason);

  std::string path_;
  PointSetInfo info_;  // a GCP file states neither a coordinate system nor a shape type
  std::optional<GcpPointReader> reader_;
  GcpReadReport report_;
  bool reported_ = false;
};

}  // namespace lodrin
