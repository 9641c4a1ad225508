// Shape to GCP: every vertex of a shape file set becomes one control point line.
#include <cstdint>
#include <string>

#include "app/convert.h"
#include "gcp/GCPList.h"
#include "gcp/GCPoint.h"
#include "platform/fs.h"
#include "shape/Shape.h"
#include "support/helpers.h"

namespace lodrin {

std::string ConvertShapeToGcp(const std::string& inputPath, const std::string& outputPath) {
  return ConvertShapeToGcpWith(inputPath, outputPath, ConvertOptions{});
}

std::string ConvertShapeToGcpWith(const std::string& inputPath, const std::string& outputPath,
                                  const ConvertOptions& options) {
  if (options.pointCount != nullptr) *options.pointCount = 0;
  // Never write over the input: the output may name the .shp itself (a .gcp path chosen as a
  // shape file) or its index, also through a link.
  for (const char* ext : {"", ".shx", ".SHX"}) {
    const std::string input = *ext ? ReplaceExtension(inputPath, ext) : inputPath;
    if (platform::SameFile(outputPath, input))
      return "Nothing converted: the output file " + outputPath + " is the input file " + input;
  }

  TShapeFile shape;
  shape.SetAllTypes(options.allTypes);
  TGCPList list;
  list.Decimals = options.decimals;
  TGCPoint point;
  if (!shape.Open(inputPath)) {
    if (shape.LastError() != 0) return "Cannot open the shape file: " + ShapeErrorText(shape.LastError());
    if (!FileExists(inputPath)) return "Cannot open the shape file: " + inputPath + " does not exist";
    return "Cannot open the shape file: its index file (.shx) does not exist";
  }

  // Names run on over records and parts: one number per point of the whole file.
  std::int64_t n = 0;
  const std::int32_t records = shape.RecordCount();
  // The expected total for progress reports: the points the records declare.
  std::uint64_t total = 0;
  if (options.progress) {
    for (std::int32_t r = 0; r < records; ++r) total += static_cast<std::uint64_t>(shape.PointCount(r));
    options.progress(0, total);
  }
  constexpr std::int64_t kProgressStep = 1 << 16;
  const std::uint64_t capacity = shape.PointCapacity();
  for (std::int32_t r = 0; r < records; ++r) {
    const std::int32_t parts = shape.PartCount(r);
    for (std::int32_t p = 0; p < parts; ++p) {
      const std::int32_t count = shape.PartPointCount(r, p);
      // Index entries or parts that name the same points again could multiply a small file
      // into billions of output lines; a sound file never holds more points than its size.
      if (count > 0 && static_cast<std::uint64_t>(n) + static_cast<std::uint64_t>(count) > capacity)
        return "Cannot convert the shape file: its records share their points (damaged file)";
      for (std::int32_t i = 0; i < count; ++i) {
        const ShapePoint v = shape.GetPoint(r, p, i);
        point.SetName(std::to_string(n));
        point.SetEnabled(true);
        point.SetImageX(0);
        point.SetImageY(0);
        point.SetMapX(v.X);
        point.SetMapY(v.Y);
        point.SetMapZ(v.Z);
        list.Add(point);
        ++n;
        if (options.progress && n % kProgressStep == 0) options.progress(static_cast<std::uint64_t>(n), total);
      }
    }
  }

  if (list.Count() == 0) return "No points in the shape file";
  // SaveToFile shows its own message box when the file cannot be written.
  if (!list.SaveToFile(outputPath)) return "Cannot write the output file " + outputPath;
  if (options.pointCount != nullptr) *options.pointCount = static_cast<std::uint64_t>(n);
  if (options.progress) options.progress(static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(n));
  return std::string(kSuccessfulFinish);
}

}  // namespace lodrin
