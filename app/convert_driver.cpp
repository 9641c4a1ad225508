#include "app/convert_driver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/replace_file.h"

namespace lodrin {

namespace {

constexpr std::uint64_t kProgressStep = 1 << 16;

ConvertResult FailedResult(const PointsFailure& failure, const PointSource& source) {
  ConvertResult result;
  result.status = failure.status;
  result.failure = failure.kind;
  result.failedFile = failure.file;
  result.systemCode = failure.systemCode;
  result.shapeType = source.Info().shapeType;
  return result;
}

// Nothing is converted from a temporary file of ours, and nothing is written over the input:
// an output may name a file the source reads (a .gcp chosen as a shape file, a .shx or .DBF
// chosen as GCP input), also through a link.
std::optional<PointsFailure> RefusedInput(const PointSource& source, const PointSink& sink) {
  const std::vector<std::string> inputs = source.InputFiles();
  if (!inputs.empty() && platform::IsReplacementTemporary(inputs.front()))
    return PointsFailure{ConvertFailure::kRefused,
                         "Nothing converted: " + inputs.front() +
                             " is a temporary file of Lodrin (left by an interrupted conversion)",
                         inputs.front(), 0};
  for (const std::string& output : sink.OutputFiles()) {
    for (const std::string& input : inputs) {
      if (platform::SameFile(output, input))
        return PointsFailure{ConvertFailure::kRefused,
                             "Nothing converted: the output file " + output + " is the input file " + input,
                             output, 0};
    }
  }
  return std::nullopt;
}

// Every point from the source to the sink, with progress now and then; the number moved and
// what the driver notices of them, or nothing when either side failed.
struct Moved {
  std::uint64_t points = 0;
  bool linesNegative = true;  // every point's image line is below 0
};

std::optional<Moved> MovePoints(PointSource& source, PointSink& sink, const ConvertOptions& options) {
  const bool progress = static_cast<bool>(options.progress);
  ControlPoint point;
  Moved moved;
  std::uint64_t& count = moved.points;
  while (source.Next(point)) {
    moved.linesNegative = moved.linesNegative && point.imageY < 0;
    if (!sink.Put(point)) return std::nullopt;
    ++count;
    if (progress && count % kProgressStep == 0) options.progress(source.Done(), source.Total());
  }
  if (source.Failure().kind != ConvertFailure::kNone) return std::nullopt;
  return moved;
}

// What both sides noticed: the texts for the result, and those --strict refuses joined.
struct Noticed {
  std::vector<std::string> texts;
  std::string refused;
  std::string warned;  // of those refused, the ones said without --verbose too
};

Noticed GatherReport(const PointSource& source, const PointSink& sink, const Moved& moved) {
  std::vector<ReportItem> items;
  source.Report(items);
  if (moved.linesNegative) items.push_back({source.NegativeLinesNote(), true});
  sink.Report(items);
  Noticed noticed;
  for (ReportItem& item : items) {
    if (item.refusedWhenStrict) noticed.refused += (noticed.refused.empty() ? "" : "; ") + item.text;
    if (item.refusedWhenStrict && !item.quiet) noticed.warned += (noticed.warned.empty() ? "" : "; ") + item.text;
    noticed.texts.push_back(std::move(item.text));
  }
  return noticed;
}

// Under --strict, what the sides noticed of points lost or changed refuses the input.
ConvertResult StrictRefusal(const PointSource& source, Noticed& noticed, const ConvertOptions& options) {
  const std::vector<std::string> inputs = source.InputFiles();
  ConvertResult result =
      FailedResult({ConvertFailure::kRefused, "Not converted under --strict: " + noticed.refused,
                    inputs.empty() ? std::string() : inputs.front(), 0},
                   source);
  if (options.report) result.report = std::move(noticed.texts);
  return result;
}

ConvertResult Completed(const PointSource& source, std::uint64_t points, Noticed& noticed,
                        const ConvertOptions& options) {
  ConvertResult result;
  result.status = kSuccessfulFinish;
  result.points = points;
  result.shapeType = source.Info().shapeType;
  if (options.report) {
    result.report = std::move(noticed.texts);
    result.passedOver = std::move(noticed.refused);
    result.warning = std::move(noticed.warned);
  }
  if (options.progress) options.progress(points, points);
  return result;
}

}  // namespace

// The sink's own checks come before the input is opened, so that a wrong option fails at
// once; the output is created only once the input is open, so that a refused input leaves an
// earlier output as it was; it is put in place only after the whole input was read and found
// unchanged.
ConvertResult ConvertPoints(PointSource& source, PointSink& sink, const ConvertOptions& options) {
  if (const std::optional<PointsFailure> refused = RefusedInput(source, sink))
    return FailedResult(*refused, source);
  if (!sink.Prepare()) return FailedResult(sink.Failure(), source);
  if (!source.Open({sink.KeepsAllFields(), options.report || options.strict}))
    return FailedResult(source.Failure(), source);
  if (options.progress) options.progress(source.Done(), source.Total());
  if (!sink.Begin(source.Info())) return FailedResult(sink.Failure(), source);
  const std::optional<Moved> moved = MovePoints(source, sink, options);
  if (!moved)
    return FailedResult(source.Failure().kind != ConvertFailure::kNone ? source.Failure() : sink.Failure(),
                        source);
  if (!source.Finish()) return FailedResult(source.Failure(), source);
  // An input without points never replaces an earlier output with an empty one.
  if (moved->points == 0) {
    const std::vector<std::string> inputs = source.InputFiles();
    return FailedResult({ConvertFailure::kNoPoints, "No points in the " + source.Kind(),
                         inputs.empty() ? std::string() : inputs.front(), 0},
                        source);
  }

  Noticed noticed = GatherReport(source, sink, *moved);
  if (options.strict && !noticed.refused.empty()) return StrictRefusal(source, noticed, options);
  if (!sink.Commit()) return FailedResult(sink.Failure(), source);
  return Completed(source, moved->points - sink.PointsLeftOut(), noticed, options);
}

}  // namespace lodrin
