// The conversion drivers. Each runs to its end, releases everything it created on every
// path and returns the status text: kSuccessfulFinish after a completed conversion, otherwise a
// text that says what failed. Neither ever writes over its input. The ...With forms return the
// status text together with what a front end needs to know of the conversion (ConvertResult).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fit/PointFit.h"
#include "formats/FormatRegistry.h"
#include "gcp/GCPFormat.h"
#include "platform/ui_hooks.h"
#include "shape/ShapeSetFormat.h"
#include "shape/ShapeSetSource.h"  // kShapeFileChanged
#include "support/PointStream.h"    // ConvertFailure

namespace lodrin {

inline constexpr std::string_view kSuccessfulFinish = "Successful finish";

using platform::MessageSink;

// Choices beyond the window's conversions, for the ...With forms of the drivers (separate
// names, so that the two-argument drivers stay plain functions to pass around). The defaults
// give exactly the window's output.
struct ConvertOptions {
  // Shape input: also read the types the default reader leaves out (TShapeFile::SetAllTypes).
  bool allTypes = false;
  // What the GCP file written from a shape set holds (shape to GCP only).
  GcpFormat gcp;
  // What a point set holds (any source to shape). Its prjPath also states the coordinate
  // system of a .points, GDAL or OpenDroneMap target, in place of the source's.
  ShapeSetFormat shape;
  // OpenDroneMap: the image of the points written; of a list with points on several images,
  // the one whose points are read. Empty: none (a list of one image is read whole).
  std::string image;
  // OpenDroneMap output: its coordinate system line (EPSG:<code>, a PROJ string or
  // WGS84 UTM <zone><N|S>); empty: from the source's coordinate system.
  std::string crs;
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
  // Messages for the user that a conversion shows while it runs (the GCP writer's "Error in
  // output file:\r<system message>"). Empty: none is shown; the status text says what failed
  // anyway.
  MessageSink messages;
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
