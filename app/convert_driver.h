// The one loop of every conversion: a source of control points, a sink for them, and between
// them the guards of the input, progress, the checks that need the whole input read, the
// report and the result. It knows no file format. Here too the words of every conversion: its
// options (ConvertOptions) and its outcome (ConvertResult).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fit/PointFit.h"
#include "formats/FormatOptions.h"
#include "platform/ui_hooks.h"
#include "support/PointStream.h"

namespace lodrin {

inline constexpr std::string_view kSuccessfulFinish = "Successful finish";

using platform::MessageSink;

// Choices beyond the window's conversions, for the ...With forms of the drivers (separate
// names, so that the two-argument drivers stay plain functions to pass around). The defaults
// give exactly the window's output. What the sources and sinks take (allTypes, gcp, shape, image,
// crs, messages) is FormatOptions', handed to them whole.
struct ConvertOptions : FormatOptions {
  // Fit the points of the input (--fit): every point is read before the first is written, the
  // output gets the flags that --max-residual leaves and, where it holds them, the pixel
  // residuals; ConvertResult::fit says how well they fit. A fit that fails fails the input.
  std::optional<FitOptions> fit;
  // Write nothing: the points go into a sink that keeps none (--report-only, with fit).
  bool reportOnly = false;
  // An input of which anything was passed over or lost (ConvertResult::passedOver) fails,
  // writing nothing.
  bool strict = false;
  // Gather what the conversion noticed besides its points (ConvertResult::report). A GCP
  // input's read report costs a little time, so it is only gathered on request (or --strict).
  bool report = false;
  // Called now and then with the points converted so far and the expected total, and once
  // more with done == total when the output has been written. GCP input is converted as it is
  // read, before its number of points is known: there both count lines of a typical length.
  std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

// A conversion's outcome.
struct ConvertResult {
  std::string status;  // the status text: kSuccessfulFinish, or what failed
  ConvertFailure failure = ConvertFailure::kNone;
  std::uint64_t points = 0;         // points written (PointSink::PointsLeftOut); 0 after a failure
  std::vector<std::string> report;  // what was noticed besides the points (ConvertOptions::report)
  // The items of the report that --strict refuses (what was passed over or lost), joined with
  // "; "; empty when there are none or no report was gathered.
  std::string passedOver;
  // Of those, the ones a front end warns of without being asked (ReportItem::quiet unset).
  std::string warning;
  std::string failedFile;           // the file a failure concerns; empty when none
  int systemCode = 0;               // the system's error code of that failure; 0 when none
  std::int32_t shapeType = -1;      // a shape input's type from its header; -1 when not read
  // With ConvertOptions::fit, after a completed conversion: the fit and the names of the
  // points it covers, in input order.
  std::optional<FitResult> fit;
  std::vector<std::string> pointNames;

  bool Succeeded() const noexcept { return failure == ConvertFailure::kNone; }
  // The report's items joined with "; "; empty when there are none.
  std::string ReportText() const;
};


// Moves every point of source to sink and says how it went. Of options it uses strict, report
// and progress; the formats and the message sink are the source's and the sink's business.
// Refuses, writing nothing, when the input is a temporary file of ours or the sink would write
// over a file the source reads.
ConvertResult ConvertPoints(PointSource& source, PointSink& sink, const ConvertOptions& options);

}  // namespace lodrin
