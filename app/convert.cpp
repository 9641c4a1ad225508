// The window's two conversions, their forms with options and the conversion between any two
// formats: each is one source, one sink and the driver loop between them.
#include "app/convert.h"

#include <memory>

#include "app/convert_driver.h"
#include "fit/FittedSource.h"
#include "gcp/GcpFileSink.h"
#include "gcp/GcpFileSource.h"
#include "shape/PointSetSink.h"
#include "shape/ShapeSetSource.h"

namespace lodrin {

std::string ConvertResult::ReportText() const {
  std::string text;
  for (const std::string& item : report) text += (text.empty() ? "" : "; ") + item;
  return text;
}

ConvertResult ConvertShapeToGcpWith(const std::string& inputPath, const std::string& outputPath,
                                    const ConvertOptions& options) {
  ShapeSetSource source(inputPath, {options.allTypes, options.gcp.nameField, options.gcp.tableColumns});
  GcpFileSink sink(outputPath, options.gcp, options.messages);
  return ConvertPoints(source, sink, options);
}

// allTypes and the GCP format concern shape input and GCP output and have no effect here.
ConvertResult ConvertGcpToShapeWith(const std::string& inputPath, const std::string& outputPath,
                                    const ConvertOptions& options) {
  GcpFileSource source(inputPath);
  PointSetSink sink(outputPath, options.shape);
  return ConvertPoints(source, sink, options);
}

// With a fit, the source is read whole and fitted before the sink begins; with reportOnly the
// points go nowhere.
ConvertResult ConvertFormats(PointFormat from, PointFormat to, const std::string& inputPath,
                             const std::string& outputPath, const ConvertOptions& options) {
  std::unique_ptr<PointSource> source = MakeSource(from, inputPath, options);
  FittedSource* fitted = nullptr;
  if (source && options.fit) {
    auto wrapper = std::make_unique<FittedSource>(std::move(source), *options.fit, inputPath);
    fitted = wrapper.get();
    source = std::move(wrapper);
  }
  const std::unique_ptr<PointSink> sink = options.fit && options.reportOnly
                                              ? std::make_unique<DiscardingSink>()
                                              : MakeSink(to, outputPath, options);
  if (!source || !sink) {
    ConvertResult result;
    result.status = "Nothing converted: a " + std::string(FormatKind(to)) + " is not written";
    result.failure = ConvertFailure::kRefused;
    result.failedFile = inputPath;
    return result;
  }
  ConvertResult result = ConvertPoints(*source, *sink, options);
  if (fitted != nullptr && result.Succeeded()) {
    result.fit = fitted->TakeResult();
    result.pointNames = fitted->TakeNames();
  }
  return result;
}

std::string ConvertShapeToGcp(const std::string& inputPath, const std::string& outputPath) {
  ConvertOptions options;
  options.messages = platform::ShowMessage;
  return ConvertShapeToGcpWith(inputPath, outputPath, options).status;
}

std::string ConvertGcpToShape(const std::string& inputPath, const std::string& outputPath) {
  ConvertOptions options;
  options.messages = platform::ShowMessage;
  return ConvertGcpToShapeWith(inputPath, outputPath, options).status;
}

}  // namespace lodrin
