// GCP to shape: every point line of a GCP file becomes one record of a point shape file set.
#include <cstdint>
#include <string>

#include "app/convert.h"
#include "gcp/GCPList.h"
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
  TGCPList list;
  if (!list.LoadFromFile(inputPath)) {
    if (!FileExists(inputPath)) return "Cannot read the GCP file: " + inputPath + " does not exist";
    if (list.ReadError() == kFileChangedMessage) return "Cannot read the GCP file " + inputPath + ": " + kFileChangedMessage;
    return "Cannot read the GCP file " + inputPath + ": it is empty or cannot be read";
  }
  // Only the ground X and Y reach the shape file; the name is dropped by AddPoint.
  const auto total = static_cast<std::uint64_t>(list.Count());
  if (options.progress) options.progress(0, total);
  for (int i = 0; i < list.Count(); ++i) {
    shape.AddPoint(list.PointName(i), list.PointMapX(i), list.PointMapY(i));
    if (options.progress && (i + 1) % (1 << 16) == 0) options.progress(static_cast<std::uint64_t>(i) + 1, total);
  }

  if (!shape.WriteFiles(outputPath))
    return "Cannot write the output file " + shape.WriteErrorFile() + ": " +
           (shape.LastError() > 0 ? platform::SystemMessage(shape.LastError()) : ShapeErrorText(shape.LastError()));
  if (options.pointCount != nullptr) *options.pointCount = total;
  if (options.progress) options.progress(total, total);
  return std::string(kSuccessfulFinish);
}

}  // namespace lodrin
