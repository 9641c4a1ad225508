// Shape to GCP: every vertex of a shape file set becomes one control point line.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "app/convert.h"
#include "gcp/GCPList.h"
#include "gcp/GCPoint.h"
#include "gcp/NumberText.h"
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
  std::vector<std::string> inputs = IndexFileCandidates(inputPath);
  inputs.insert(inputs.begin(), inputPath);
  for (const std::string& input : inputs) {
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

  // First the points the parts hold, all together: index entries or parts that name the same
  // points again could multiply a small file into billions of output lines, and a sound file
  // never holds more points than its size. Checked before the output is created, so that a
  // refused file leaves any earlier output as it was.
  const std::int32_t records = shape.RecordCount();
  const std::uint64_t capacity = shape.PointCapacity();
  std::uint64_t total = 0;
  for (std::int32_t r = 0; r < records; ++r) {
    const std::int32_t parts = shape.PartCount(r);
    for (std::int32_t p = 0; p < parts; ++p) total += static_cast<std::uint64_t>(std::max(0, shape.PartPointCount(r, p)));
    if (total > capacity) return "Cannot convert the shape file: its records share their points (damaged file)";
  }
  if (shape.FileChanged()) return std::string(kShapeFileChanged);
  if (total == 0) return "No points in the shape file";
  if (options.progress) options.progress(0, total);

  // Each point goes to the file as soon as it is filled: the output is the same as that of one
  // list of every point, without holding millions of them. The (empty) list gives the header.
  TGCPWriter writer;
  const auto writeFailure = [&] { return "Cannot write the output file " + outputPath + ": " + writer.Error(); };
  if (!writer.Create(outputPath, list)) return writeFailure();
  // Names run on over records and parts: one number per point of the whole file.
  std::uint64_t n = 0;
  constexpr std::uint64_t kProgressStep = 1 << 16;
  char digits[24];
  for (std::int32_t r = 0; r < records; ++r) {
    const std::int32_t parts = shape.PartCount(r);
    for (std::int32_t p = 0; p < parts; ++p) {
      const std::int32_t count = shape.PartPointCount(r, p);
      for (std::int32_t i = 0; i < count; ++i) {
        const ShapePoint v = shape.GetPoint(r, p, i);
        point.SetName(std::string_view(digits, WriteDecimal(digits, n)));
        point.SetEnabled(true);
        point.SetImageX(0);
        point.SetImageY(0);
        point.SetMapX(v.X);
        point.SetMapY(v.Y);
        point.SetMapZ(v.Z);
        // The writer shows its own message box when the file cannot be written; the output
        // appears only when the writer is closed, so a failure leaves none.
        if (!writer.Append(point)) return writeFailure();
        ++n;
        if (options.progress && n % kProgressStep == 0) options.progress(n, total);
      }
    }
  }
  // Points read from a file that another program shortened meanwhile are not its content: the
  // output is dropped (an earlier one stays) rather than put in place.
  if (shape.FileChanged()) return std::string(kShapeFileChanged);
  if (!writer.Close()) return writeFailure();
  if (options.pointCount != nullptr) *options.pointCount = n;
  if (options.progress) options.progress(n, n);
  return std::string(kSuccessfulFinish);
}

}  // namespace lodrin
