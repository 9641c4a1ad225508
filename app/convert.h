// The conversion drivers. Each runs to its end, releases everything it created on every
// path and returns the status text: kSuccessfulFinish after a completed conversion, otherwise a
// text that says what failed. Neither ever writes over its input. The ...With forms return the
// status text together with what a front end needs to know of the conversion (ConvertResult).
#pragma once

#include <string>

#include "app/convert_driver.h"  // ConvertOptions, ConvertResult, kSuccessfulFinish
#include "formats/FormatRegistry.h"
#include "shape/ShapeSetSource.h"  // kShapeFileChanged
#include "support/PointStream.h"    // ConvertFailure

namespace lodrin {

// The two-argument forms are the window's conversions: their messages go to
// platform::ShowMessage (the window's message box).

// Every vertex of the shape file set at inputPath becomes one line of the GCP file outputPath.
std::string ConvertShapeToGcp(const std::string& inputPath, const std::string& outputPath);
ConvertResult ConvertShapeToGcpWith(const std::string& inputPath, const std::string& outputPath,
                                    const ConvertOptions& options);

// Every point of the GCP file at inputPath becomes one record of the point shape file set named
// after outputPath (.shp, .shx, .DBF).
std::string ConvertGcpToShape(const std::string& inputPath, const std::string& outputPath);
ConvertResult ConvertGcpToShapeWith(const std::string& inputPath, const std::string& outputPath,
                                    const ConvertOptions& options);

// Every point of the file inputPath in the format `from` becomes one point of the file (or
// point set) outputPath in the format `to`. A pair the formats do not allow (a target that
// cannot be written) fails as refused, writing nothing.
ConvertResult ConvertFormats(PointFormat from, PointFormat to, const std::string& inputPath,
                             const std::string& outputPath, const ConvertOptions& options);

}  // namespace lodrin
