// GCP to shape: every point line of a GCP file becomes one record of a point shape file set.
#include <cstdint>
#include <string>

#include "app/convert.h"
#include "gcp/GCPStream.h"
#include "platform/fs.h"
#include "shape/Shape.h"
#include "support/RLMap.h"
#include "support/helpers.h"

namespace lodrin {

std::string ConvertGcpToShape(const std::string& inputPath, const std::string& outputPath) {
  return ConvertGcpToShapeWith(inputPath, outputPath, ConvertOptions{});
}

// allTypes and decimals concern shape input and GCP output and have no effect here.
std::string ConvertGcpToShapeWith(const std::string& inputPath, const std::string& outputPath,
                                  const ConvertOptions& options) {
  if (options.pointCount != nullptr) *options.pointCount = 0;
  // Never write over the input: any of the three output files may be it (a .shx or .DBF
  // chosen as GCP input, or a .shp under the GCP file type), also through a link.
  for (const std::string& output : ShapeSetFiles(outputPath)) {
    if (platform::SameFile(inputPath, output))
      return "Nothing converted: the output file " + output + " is the input file " + inputPath;
  }

  TShapeFile shape;
  shape.SetMode(ShapeFileMode::Write);
  shape.SetShapeType(shape_type::kPoint);
  // Each point line goes to the shape writer as it is read: only its X and Y are kept (the
  // writer numbers the records itself), so the file's points are never held as a list.
  // Progress is reported from the first point on and counts lines of a typical length, since
  // the number of points is not known before the end.
  constexpr std::uint64_t kTypicalLineBytes = 64;
  constexpr std::uint64_t kProgressStep = 1 << 16;
  std::uint64_t total = 0;
  std::string error;
  const bool read = ReadGcpGroundPoints(
      inputPath,
      [&](double x, double y, std::uint64_t at, std::uint64_t size) {
        shape.AddPoint({}, x, y);
        if (options.progress && (++total == 1 || total % kProgressStep == 0))
          options.progress(at / kTypicalLineBytes, size / kTypicalLineBytes);
      },
      error);
  if (!read) {
    if (!FileExists(inputPath)) return "Cannot read the GCP file: " + inputPath + " does not exist";
    if (error == kFileChangedMessage) return "Cannot read the GCP file " + inputPath + ": " + kFileChangedMessage;
    return "Cannot read the GCP file " + inputPath + ": it is empty or cannot be read";
  }
  total = static_cast<std::uint64_t>(shape.PointsAdded());

  if (!shape.WriteFiles(outputPath))
    return "Cannot write the output file " + shape.WriteErrorFile() + ": " +
           (shape.LastError() > 0 ? platform::SystemMessage(shape.LastError()) : ShapeErrorText(shape.LastError()));
  if (options.pointCount != nullptr) *options.pointCount = total;
  if (options.progress) options.progress(total, total);
  return std::string(kSuccessfulFinish);
}

}  // namespace lodrin
