// What lodrin-convert says of a fit (--fit): the report on stdout, the report's table as CSV
// (--report-csv) and the image's world file (--world-file). The texts are built here, free of
// I/O, and are the same bytes on every platform: numbers go through the program's own writers
// (text/NumberText.h), never through printf.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "fit/PointFit.h"

namespace lodrin::cli {

// The report of one input's fit: a table with a line per point (name, used, dx, dy, residual
// in map units, dx_px, dy_px, residual_px in pixels, a note: outlier, or disabled by
// --max-residual), then the RMS errors, the method and the points used, the transformation of
// helmert and affine, the outlier rule and what --max-residual did. Rounded for reading; see
// ReadingDecimals in the .cpp for the rule.
std::string FitReportText(std::string_view file, const FitResult& fit, std::span<const std::string> names,
                          const FitOptions& options);

// The table as CSV: the header name,used,dx,dy,residual,dx_px,dy_px,residual_px, a row per
// point with its name quoted as RFC 4180 asks, used 1 or 0 and the shortest exact text of each
// number; CR LF line ends.
std::string FitReportCsv(const FitResult& fit, std::span<const std::string> names);

// The six lines of the world file of transform (WorldFileTerms), each the shortest exact text
// of its number, LF line ends.
std::string WorldFileText(const GeoTransform& transform);

}  // namespace lodrin::cli
