// The two conversion drivers. Each runs to its end, releases everything it created on every
// path and returns the status text: kSuccessfulFinish after a completed conversion, otherwise a
// text that says what failed. Neither ever writes over its input.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "gcp/GCPFormat.h"
#include "shape/ShapeSetFormat.h"

namespace lodrin {

inline constexpr std::string_view kSuccessfulFinish = "Successful finish";
// The status of a conversion whose input another program shortened while it was read.
inline constexpr std::string_view kShapeFileChanged = "Cannot convert: the shape file changed while it was read";

// Choices beyond the window's conversions, for the ...With forms of the drivers (separate
// names, so that the two-argument drivers stay plain functions to pass around). The defaults
// give exactly the window's output.
struct ConvertOptions {
  // Shape input: also read the types the default reader leaves out (TShapeFile::SetAllTypes).
  bool allTypes = false;
  // What the GCP file written from a shape set holds (shape to GCP only).
  GcpFormat gcp;
  // What the point set written from a GCP file holds (GCP to shape only).
  ShapeSetFormat shape;
  // GCP input: a file whose read report is not clean (GcpReadReport) fails, writing nothing.
  bool strict = false;
  // When set, receives what the conversion noticed besides its points, as "; "-separated
  // items (a GCP input's read report, the names a table field gave that had to be changed);
  // empty when there was nothing to say.
  std::string* report = nullptr;
  // Called now and then with the points converted so far and the expected total, and once
  // more with done == total when the output has been written. GCP input is converted as it is
  // read, before its number of points is known: there both count lines of a typical length.
  std::function<void(std::uint64_t done, std::uint64_t total)> progress;
  // When set, receives the number of points converted (also 0 after a failure).
  std::uint64_t* pointCount = nullptr;
};

// Every vertex of the shape file set at inputPath becomes one line of the GCP file outputPath.
std::string ConvertShapeToGcp(const std::string& inputPath, const std::string& outputPath);
std::string ConvertShapeToGcpWith(const std::string& inputPath, const std::string& outputPath,
                                  const ConvertOptions& options);

// Every point of the GCP file at inputPath becomes one record of the point shape file set named
// after outputPath (.shp, .shx, .DBF).
std::string ConvertGcpToShape(const std::string& inputPath, const std::string& outputPath);
std::string ConvertGcpToShapeWith(const std::string& inputPath, const std::string& outputPath,
                                  const ConvertOptions& options);

}  // namespace lodrin
