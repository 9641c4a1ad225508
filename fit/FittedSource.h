// The points of a source fitted by a transformation from image to map coordinates (--fit), and
// the sink of a conversion that writes nothing (--report-only).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fit/PointFit.h"
#include "support/PointStream.h"

namespace lodrin {

// Reads the whole inner source on Open (with every field: the fit needs the image
// coordinates), fits its points and then serves them in their order with the flags that
// --max-residual leaves and their pixel residuals. A fit that fails fails Open (kNoFit), so that
// no output is begun. setName names the input in the fit's messages.
class FittedSource final : public PointSource {
 public:
  FittedSource(std::unique_ptr<PointSource> inner, FitOptions options, std::string setName);

  std::vector<std::string> InputFiles() const override { return inner_->InputFiles(); }
  std::string Kind() const override { return inner_->Kind(); }
  bool Open(const ReadRequest& request) override;
  const PointSetInfo& Info() const override { return inner_->Info(); }
  bool Next(ControlPoint& point) override;
  // The inner source was finished when Open had read it.
  bool Finish() override { return true; }
  std::uint64_t Done() const override { return next_; }
  std::uint64_t Total() const override { return points_.size(); }
  // The inner source's report, and the points --max-residual disabled (a remark: they are in
  // the output with their flag off, nothing is lost).
  void Report(std::vector<ReportItem>& items) const override;

  // After a successful Open: the fit and the points' names, in input order.
  const FitResult& Result() const noexcept { return result_; }
  const std::vector<std::string>& Names() const noexcept { return names_; }
  FitResult TakeResult() { return std::move(result_); }
  std::vector<std::string> TakeNames() { return std::move(names_); }

 private:
  bool ReadAll(const ReadRequest& request);
  bool Passed(const PointsFailure& failure) {
    return Fail(failure.kind, failure.status, failure.file, failure.systemCode);
  }

  std::unique_ptr<PointSource> inner_;
  FitOptions options_;
  std::string setName_;
  std::vector<ControlPoint> points_;  // names point into names_
  std::vector<std::string> names_;
  FitResult result_;
  std::size_t next_ = 0;
};

// A sink that keeps nothing: --report-only converts into it.
class DiscardingSink final : public PointSink {
 public:
  std::vector<std::string> OutputFiles() const override { return {}; }
  bool Begin(const PointSetInfo& /*info*/) override { return true; }
  bool Put(const ControlPoint& /*point*/) override { return true; }
  bool Commit() override { return true; }
};

// The text of the names --max-residual disabled, for reports: "A, B, C", the first ten and
// then "... (N in all)".
std::string DisabledNames(const FitResult& result, const std::vector<std::string>& names);

}  // namespace lodrin
