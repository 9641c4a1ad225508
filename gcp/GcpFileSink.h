// A GCP text file as the sink of a conversion: one point line per point, written as the points
// come (TGCPWriter), so that millions of points are never held.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gcp/GCPFormat.h"
#include "gcp/GCPWriter.h"
#include "platform/ui_hooks.h"
#include "support/NameChanges.h"
#include "support/RoundedValues.h"
#include "support/PointStream.h"

namespace lodrin {

class GcpFileSink final : public PointSink {
 public:
  // messages receives the writer's "Error in output file:" message (none: nothing is shown).
  GcpFileSink(std::string path, GcpFormat format, platform::MessageSink messages);

  std::vector<std::string> OutputFiles() const override { return {path_}; }
  // The file is created here: a refused input leaves any earlier output as it was.
  bool Begin(const PointSetInfo& info) override;
  // A name the point line cannot hold is written by the line's name rule (MakeTokenName).
  bool Put(const ControlPoint& point) override;
  bool Commit() override;
  // The names changed, the values rounded, and a coordinate system the source stated, which a .gcp file cannot hold.
  void Report(std::vector<ReportItem>& items) const override;

 private:
  bool WriteFailure();

  std::string path_;
  GcpFormat format_;
  TGCPWriter writer_;
  bool crsNotKept_ = false;
  NameChanges names_{std::string(kTokenNameRule)};
  RoundedValues rounded_{"--decimals 9 keeps them"};
  std::uint64_t notFinite_ = 0;  // values written as nan or inf, which the reader takes as 0
  std::string firstNotFinite_;
  int decimals_ = 3;
  int decimalsZ_ = 3;
  ControlPoint renamed_;
  std::string name_;
};

}  // namespace lodrin
