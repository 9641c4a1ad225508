// How well control points fit a transformation from image coordinates (pixel, line) to map
// coordinates: the least-squares fit of one of five methods over the enabled points, each
// point's residuals in map units and in pixels, the RMS errors, the points far off the rest,
// and for the linear methods the transformation itself and the image's world file.
//
// Residuals are fitted minus measured. Map residuals come from the fit image -> map; pixel
// residuals from the fit of the same method in the opposite direction (map -> image), as
// georeferencing programs show them. Lines count downwards, as in every GCP format here.
// Each method is one row of PointFit.cpp's table: its name, its number of terms, its fewest
// points, whether it gives a world file, and its solver.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lodrin {

enum class FitMethod : std::uint8_t {
  kHelmert,     // shift, rotation, one scale; on pixel and minus the line (no mirror)
  kAffine,      // first-order polynomial
  kPoly2,       // second-order polynomial
  kPoly3,       // third-order polynomial
  kProjective,  // plane to plane (eight parameters)
};

// "helmert", "affine", "poly2", "poly3", "projective".
std::string_view FitMethodName(FitMethod method);
// The method of a --fit name, letter case ignored.
std::optional<FitMethod> FitMethodOfName(std::string_view name);
// The fewest enabled points a method takes: 2, 3, 6, 10, 4.
std::size_t MinimumPoints(FitMethod method);
// Whether a method gives the transformation (FitResult::transform) and so a world file:
// helmert and affine.
bool GivesWorldFile(FitMethod method);

// One control point as the fit sees it.
struct FitPoint {
  double imageX = 0;  // pixel
  double imageY = 0;  // line, counting downwards
  double mapX = 0;
  double mapY = 0;
  bool enabled = true;
};

// One point's residuals, fitted minus measured; disabled points have them too (from the fit of
// the enabled ones).
struct PointResiduals {
  double dx = 0, dy = 0, residual = 0;                    // map units; residual = length
  double dxPixels = 0, dyPixels = 0, residualPixels = 0;  // pixel, line
};

// An affine transformation in GDAL's order: mapX = t[0] + pixel*t[1] + line*t[2],
// mapY = t[3] + pixel*t[4] + line*t[5], with (0, 0) the top-left corner of the image.
using GeoTransform = std::array<double, 6>;

// What a GeoTransform says in words.
struct TransformTerms {
  double pixelSizeX = 0;       // map units per pixel along a row
  double pixelSizeY = 0;       // map units per line along a column
  double rotationDegrees = 0;  // of the image's rows from the map's X axis, counter-clockwise
  double shiftX = 0;           // map coordinates of the image's top-left corner
  double shiftY = 0;
};

struct FitOptions {
  FitMethod method = FitMethod::kAffine;
  // A point whose map residual is above mean + outlierSd * standard deviation of the enabled
  // points' map residuals is an outlier.
  double outlierSd = 2;
  // --max-residual: disable the point with the largest residual and fit again while any
  // enabled point is above it, down to the method's minimum. Unset: no point changes.
  std::optional<double> maxResidual;
  bool maxResidualInPixels = false;  // the limit is in pixels (Rpx), not map units
};

struct FitResult {
  // Empty when the fit succeeded; otherwise what failed, naming setName
  // ("poly2 needs at least 6 enabled points; survey.gcp has 4").
  std::string failure;
  FitMethod method = FitMethod::kAffine;
  std::size_t used = 0;                  // enabled points the final fit used
  std::vector<PointResiduals> residuals;  // one per input point, in order
  std::vector<bool> enabled;              // the flags after --max-residual, one per point
  std::vector<bool> outlier;              // one per point; only enabled points can be
  std::vector<std::size_t> disabled;      // points --max-residual disabled, in order
  bool limitMet = true;                   // every enabled point is within maxResidual
  double rms = 0;                         // over the enabled points, map units
  double rmsPixels = 0;                   // over the enabled points, pixels
  double outlierThreshold = 0;            // mean + outlierSd * sd of the map residuals
  // helmert and affine: the fitted image -> map transformation.
  std::optional<GeoTransform> transform;

  bool Succeeded() const noexcept { return failure.empty(); }
};

// Fits the enabled points by options.method. Fails, with no number in the result (only failure
// and method set, every vector empty), when there are too few enabled points, when they
// determine no transformation (all on one line, repeated image coordinates), when a coordinate
// is not a finite number, or when any result would not be finite.
FitResult FitPoints(std::span<const FitPoint> points, const FitOptions& options, std::string_view setName);

TransformTerms DescribeTransform(const GeoTransform& transform);

// The six lines of a world file, in their order: pixel size in X, the two rotation terms,
// the (negative) pixel size in Y, and the map coordinates of the centre of the top-left pixel.
std::array<double, 6> WorldFileTerms(const GeoTransform& transform);

}  // namespace lodrin
