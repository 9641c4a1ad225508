#include "fit/FittedSource.h"

#include <cmath>
#include <utility>

namespace lodrin {

namespace {

// How many names a report lists of the points --max-residual disabled.
constexpr std::size_t kListedNames = 10;

// Whether every number of the fit is finite; a fit promises it, and a report or a file must
// never show anything else.
bool AllFinite(const FitResult& result) {
  for (const PointResiduals& r : result.residuals) {
    for (const double value : {r.dx, r.dy, r.residual, r.dxPixels, r.dyPixels, r.residualPixels})
      if (!std::isfinite(value)) return false;
  }
  if (result.transform) {
    for (const double value : *result.transform)
      if (!std::isfinite(value)) return false;
  }
  return std::isfinite(result.rms) && std::isfinite(result.rmsPixels) &&
         std::isfinite(result.outlierThreshold);
}

}  // namespace

std::string DisabledNames(const FitResult& result, const std::vector<std::string>& names) {
  std::string text;
  std::size_t listed = 0;
  for (const std::size_t index : result.disabled) {
    if (listed == kListedNames) {
      text += ", ... (" + std::to_string(result.disabled.size()) + " in all)";
      break;
    }
    text += (listed++ == 0 ? "" : ", ") + (index < names.size() ? names[index] : std::to_string(index + 1));
  }
  return text;
}

FittedSource::FittedSource(std::unique_ptr<PointSource> inner, FitOptions options, std::string setName)
    : inner_(std::move(inner)), options_(options), setName_(std::move(setName)) {}

bool FittedSource::ReadAll(const ReadRequest& request) {
  if (!inner_->Open({true, request.report})) return Passed(inner_->Failure());
  ControlPoint point;
  while (inner_->Next(point)) {
    names_.emplace_back(point.name);
    point.name = {};
    points_.push_back(point);
  }
  if (inner_->Failure().kind != ConvertFailure::kNone) return Passed(inner_->Failure());
  if (!inner_->Finish()) return Passed(inner_->Failure());
  return true;
}

// A source that holds no image coordinates (a shape set's table without IMAGE_X and IMAGE_Y)
// gives every point pixel 0, line 0: that is said as such, not as points that repeat their
// image coordinates.
bool FittedSource::Open(const ReadRequest& request) {
  if (!ReadAll(request)) return false;
  std::vector<FitPoint> fit;
  fit.reserve(points_.size());
  std::size_t enabled = 0;
  bool anyImage = false;
  for (const ControlPoint& p : points_) {
    fit.push_back({p.imageX, p.imageY, p.mapX, p.mapY, p.enabled});
    if (!p.enabled) continue;
    ++enabled;
    anyImage = anyImage || p.imageX != 0 || p.imageY != 0;
  }
  if (!anyImage && enabled >= MinimumPoints(options_.method))
    return Fail(ConvertFailure::kNoFit,
                "Cannot fit the points of " + setName_ +
                    ": every enabled point is at pixel 0, line 0 (no image coordinates)",
                setName_);
  result_ = FitPoints(fit, options_, setName_);
  if (!result_.Succeeded()) {
    // "<set>: the enabled points determine no ..." reads as the other failures do: what could
    // not be done with which file, then why.
    std::string status = result_.failure;
    if (const std::string prefix = setName_ + ": "; status.starts_with(prefix))
      status = "Cannot fit the points of " + setName_ + ": " + status.substr(prefix.size());
    return Fail(ConvertFailure::kNoFit, std::move(status), setName_);
  }
  if (result_.residuals.size() != points_.size() || result_.enabled.size() != points_.size() ||
      result_.outlier.size() != points_.size() || !AllFinite(result_))
    return Fail(ConvertFailure::kNoFit,
                "Cannot fit the points of " + setName_ + ": the " +
                    std::string(FitMethodName(options_.method)) + " fit gave no finite result",
                setName_);
  return true;
}

bool FittedSource::Next(ControlPoint& point) {
  if (next_ >= points_.size() || Failure().kind != ConvertFailure::kNone ||
      result_.enabled.size() != points_.size())
    return false;
  point = points_[next_];
  point.name = names_[next_];
  point.enabled = result_.enabled[next_];
  const PointResiduals& r = result_.residuals[next_];
  point.residuals = PixelResiduals{r.dxPixels, r.dyPixels, r.residualPixels};
  ++next_;
  return true;
}

void FittedSource::Report(std::vector<ReportItem>& items) const {
  inner_->Report(items);
  if (!result_.disabled.empty())
    items.push_back({"disabled by --max-residual: " + DisabledNames(result_, names_), false});
}

}  // namespace lodrin
